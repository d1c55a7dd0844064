// The find bar over a loaded note: its keystrokes and search passes.
#include "bench_editor_support.h"

#include "tabs/find_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>

#include <vector>

namespace {

// A search of the note, against QTextDocument::find.
constexpr double find_pass_ratio_budget = 1.0;

void send_letter(QWidget &widget, QChar letter)
{
    const auto key = Qt::Key(letter.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(letter));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(letter));
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

// Qt's own search of every match, ignoring case, in the reference.
double qt_find_all_ms(QTextDocument &document, const QString &query)
{
    return time_ms([&] {
        for (QTextCursor found = document.find(query); !found.isNull(); found = document.find(query, found)) { }
    });
}

// The search the bar makes once typing pauses (debounced on a long note):
// waits past the pause, then times what the event loop has to do.
double find_pass_ms()
{
    QThread::msleep(FindBar::debounce_ms + 30);
    return time_ms([] { drain_events(); });
}

} // namespace

// Typing a query into the find bar over `editor`: each keystroke (the key
// and what it queues at once) against one in a bare QLineEdit, and each
// search pass against QTextDocument::find over the reference's same text.
bool find_report(NoteEditor &editor, ReferenceEdit &reference, int rounds)
{
    const QString query = QStringLiteral("heading");
    QWidget scope;
    FindBar bar(scope, &scope);
    scope.resize(800, 80);
    scope.show();
    QLineEdit plain;
    plain.show();
    bar.set_editor(&editor);
    place_cursor(editor, Where::Start);
    bar.open(FindBar::Mode::Find);
    drain_events();

    std::vector<double> keys, plain_keys, passes, qt_finds;
    double first_pass = 0;
    for (int round = 0; round < rounds; ++round) {
        bar.query_field()->clear();
        plain.clear();
        find_pass_ms();
        for (qsizetype at = 0; at < query.size(); ++at) {
            keys.push_back(time_ms([&] {
                send_letter(*bar.query_field(), query.at(at));
                drain_events();
            }));
            const double pass = find_pass_ms();
            if (round == 0 && at == 0)
                first_pass = pass; // takes the note's text and folds it
            else
                passes.push_back(pass);
            plain_keys.push_back(time_ms([&] {
                send_letter(plain, query.at(at));
                drain_events();
            }));
            qt_finds.push_back(qt_find_all_ms(*reference.document(), query.left(at + 1)));
        }
    }
    const int found = bar.match_count();
    // An edit makes the text be taken and folded again.
    QTextCursor end(editor.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" heading"));
    const double after_edit = find_pass_ms();
    const bool counted = bar.match_count() == found + 1;

    const double slowest_key = *std::max_element(keys.begin(), keys.end());
    const double qt_find = median(qt_finds);
    char label[96];
    std::snprintf(label, sizeof label, "find: keystroke in the field, slowest of %zu", keys.size());
    row(label, ms(slowest_key, 2), ms(*std::max_element(plain_keys.begin(), plain_keys.end()), 2),
        within(slowest_key, frame_budget_ms).constData());
    row("  median", ms(median(keys), 2), ms(median(plain_keys), 2));
    bool ok = slowest_key <= frame_budget_ms && counted;
    auto pass_row = [&](const char *text, double value) {
        const double ratio = value / qt_find;
        ok = ok && ratio <= find_pass_ratio_budget;
        const QByteArray budget
            = QByteArray::number(ratio, 'f', 2) + "x Qt's find " + within(ratio, find_pass_ratio_budget, "x");
        row(text, ms(value, 1), ms(qt_find, 1), budget.constData());
    };
    std::snprintf(label, sizeof label, "find: search pass when typing pauses (median of %zu)", passes.size());
    pass_row(label, median(passes));
    pass_row("find: first search (text taken and folded)", first_pass);
    std::snprintf(label, sizeof label, "find: search after an edit (%d matches%s)", bar.match_count(),
                  counted ? "" : ", MISCOUNTED");
    pass_row(label, after_edit);
    bar.close_bar();
    return ok;
}
