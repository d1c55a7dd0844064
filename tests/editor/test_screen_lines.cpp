#include "editor/note_layout.h"
#include "editor/screen_lines.h"
#include "editor/table_objects.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// A note of paragraphs, headings-long lines that wrap, and tables.
QString note_text(int sections)
{
    QString text;
    for (int i = 0; i < sections; ++i) {
        text += QStringLiteral("Párrafo %1 con texto.\n").arg(i);
        text += QString(300, QLatin1Char('x')) + QLatin1Char('\n');
        text += QStringLiteral("| a | b |\n|---|---|\n| %1 | dos<br>tres |\n\n").arg(i);
    }
    return text;
}

} // namespace

class TestScreenLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockAtAgreesWithQt();
    void blockAtLaysNothingOut();
};

void TestScreenLines::blockAtAgreesWithQt()
{
    // Wherever the point is, the blocks found hold the one the layout's hit
    // test finds.
    QTextDocument document;
    document.setDocumentLayout(new NoteLayout(&document));
    document.setPlainText(note_text(40));
    TableObjects::render_tables(&document);
    document.setTextWidth(400);
    qobject_cast<NoteLayout *>(document.documentLayout())->complete();
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const qreal height = layout->documentSize().height();
    QVERIFY(height > 2000);
    for (qreal y = 0; y < height; y += 37) {
        const int expected = document.findBlock(layout->hitTest(QPointF(1, y), Qt::FuzzyHit)).blockNumber();
        const auto [first, last] = ScreenLines::blocks_between(document, y, y);
        QVERIFY2(first.blockNumber() <= expected && expected <= last.blockNumber(),
                 qPrintable(QStringLiteral("y %1: %2 to %3, Qt %4")
                                .arg(y)
                                .arg(first.blockNumber())
                                .arg(last.blockNumber())
                                .arg(expected)));
        // Never far: a screen's worth of blocks, not the note's.
        QVERIFY(last.blockNumber() - first.blockNumber() <= 8);
    }
}

void TestScreenLines::blockAtLaysNothingOut()
{
    // A long note not laid out yet: asking where its lines are lays none
    // of them out (a paint asks at every frame).
    QTextDocument document;
    auto *layout = new NoteLayout(&document);
    layout->set_view_height(600);
    document.setDocumentLayout(layout);
    document.setPlainText(note_text(3000));
    document.setTextWidth(400);
    const auto laid_out = [&] {
        int count = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            count += block.layout()->lineCount() > 0 ? 1 : 0;
        return count;
    };
    const int before = laid_out();
    QVERIFY(before < 100);
    QCOMPARE(ScreenLines::block_at(document, 1e9), document.lastBlock());
    QCOMPARE(ScreenLines::block_at(document, 0), document.firstBlock());
    QVERIFY(ScreenLines::block_at(document, 5000).blockNumber() > 0);
    QCOMPARE(laid_out(), before);
}

QTEST_MAIN(TestScreenLines)
#include "test_screen_lines.moc"
