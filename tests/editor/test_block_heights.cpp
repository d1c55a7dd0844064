/*
 * Checks BlockHeights, an index of per-entry heights with measured flags, against Model, a vector
 * pair whose prefix sums come from a plain loop. A seeded random run applies splices,
 * measurements, estimates and invalidations to both, and after every round compares size, total,
 * and for random probes the top, height, flag, position lookup with at() and next_estimate().
 */
#include "editor/block_heights.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {

// The plain model: a list of heights and flags, sums taken by walking it.
struct Model
{
    std::vector<qreal> heights;
    std::vector<bool> measured;

    // Sum of the heights before index, so top(size) is the total; linear in index on every call.
    qreal top(int index) const
    {
        qreal sum = 0;
        for (int i = 0; i < index; ++i)
            sum += heights[std::size_t(i)];
        return sum;
    }
};

} // namespace

class TestBlockHeights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void agreesWithAPlainList();
};

void TestBlockHeights::agreesWithAPlainList()
{
    // Random splices, measurements and invalidations over a few thousand
    // entries (many chunks), zero heights included (a table's inner lines):
    // every answer is the plain list's.
    QRandomGenerator random(11);
    BlockHeights index;
    Model model;
    // The generator has a constant seed, so every run replays the same 400 rounds and a failing
    // round repeats.
    for (int round = 0; round < 400; ++round) {
        const int size = index.size();
        // at runs from 0 to size, so splices can append at the end; cases 1 and 2 skip at == size.
        const int at = int(random.bounded(size + 1));
        switch (random.bounded(4)) {
        case 0: {
            // At most 300 entries are removed and never past the end; up to 599 are added, all
            // unmeasured and sharing one height of 0, 7 or 14.
            const int removed = int(random.bounded(std::min(size - at, 300) + 1));
            const int added = int(random.bounded(600));
            // Heights are whole numbers, so every sum is exact in a qreal and top and total
            // compare without rounding.
            const qreal height = qreal(random.bounded(3)) * 7;
            index.splice(at, removed, added, height);
            model.heights.erase(model.heights.begin() + at, model.heights.begin() + at + removed);
            model.measured.erase(model.measured.begin() + at, model.measured.begin() + at + removed);
            model.heights.insert(model.heights.begin() + at, std::size_t(added), height);
            model.measured.insert(model.measured.begin() + at, std::size_t(added), false);
            break;
        }
        case 1:
            if (at < size) {
                const qreal height = qreal(random.bounded(40));
                index.set_measured(at, height);
                model.heights[std::size_t(at)] = height;
                model.measured[std::size_t(at)] = true;
            }
            break;
        case 2:
            if (at < size) {
                const qreal height = qreal(random.bounded(40));
                index.set_estimate(at, height);
                model.heights[std::size_t(at)] = height;
                model.measured[std::size_t(at)] = false;
            }
            break;
        default: {
            const int count = int(random.bounded(size - at + 1));
            // Invalidation clears the measured flags over the range but keeps the heights, so the
            // model changes only its flags.
            index.invalidate(at, count);
            std::fill(model.measured.begin() + at, model.measured.begin() + at + count, false);
        }
        }
        QCOMPARE(index.size(), int(model.heights.size()));
        QCOMPARE(index.total(), model.top(int(model.heights.size())));
        for (int probe = 0; probe < 20 && index.size() > 0; ++probe) {
            const int i = int(random.bounded(index.size()));
            QCOMPARE(index.top(i), model.top(i));
            QCOMPARE(index.height(i), model.heights[std::size_t(i)]);
            QCOMPARE(index.measured(i), bool(model.measured[std::size_t(i)]));
            // The entry holding a height inside entry i's span is i, or the
            // last non-empty entry before it when i is empty.
            if (model.heights[std::size_t(i)] > 0) {
                // The probe is the middle of entry i's span, e.g. top 14 and height 7 look up
                // 17.5, which must fall in i.
                QCOMPARE(index.at(model.top(i) + model.heights[std::size_t(i)] / 2), i);
            }
            const int from = int(random.bounded(index.size() + 1));
            int expected = from;
            // next_estimate(from) is the first unmeasured entry at or after from, or size when
            // every remaining entry is measured.
            while (expected < index.size() && model.measured[std::size_t(expected)])
                ++expected;
            QCOMPARE(index.next_estimate(from), expected);
        }
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after round %1").arg(round)));
    }
}

QTEST_GUILESS_MAIN(TestBlockHeights)
#include "test_block_heights.moc"
