/*
 * Counts words and characters in a single pass. Every UTF-16 unit is a character except low
 * surrogates, line breaks and object replacement characters. Words are runs between white space,
 * line breaks or object characters that hold a letter or digit. A run that opens a line and looks
 * like a numbered-list marker is not counted.
 */
#include "editor/text_count.h"

namespace {

bool is_line_break(QChar character)
{
    return character == QLatin1Char('\n') || character == QChar::ParagraphSeparator || character == QChar::LineSeparator
        || character == QLatin1Char('\r');
}

// "12." or "3)" first on its line: a numbered list's marker, not a word.
bool is_number_marker(QStringView run)
{
    // Needs at least one character, all digits, before a final '.' or ')': "12." and "3)" pass,
    // while "." and "a." do not.
    if (run.size() < 2 || (run.back() != QLatin1Char('.') && run.back() != QLatin1Char(')')))
        return false;
    for (QChar character : run.chopped(1)) {
        if (!character.isDigit())
            return false;
    }
    return true;
}

} // namespace

TextCount TextCount::of(QStringView text)
{
    TextCount count;
    qsizetype run_start = -1;
    bool run_has_word = false;
    bool run_first_on_line = true;
    bool line_start = true;
    // Counts the run from run_start up to `end` unless it lacks a letter or digit, or it is a list
    // marker that opens its line. "1." mid-line still counts.
    auto end_run = [&](qsizetype end) {
        if (run_start >= 0 && run_has_word
            && !(run_first_on_line && is_number_marker(text.mid(run_start, end - run_start))))
            ++count.words;
        run_start = -1;
        run_has_word = false;
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        const bool line_break = is_line_break(character);
        if (!line_break && character != QChar::ObjectReplacementCharacter && !character.isLowSurrogate())
            ++count.characters;
        if (character.isSpace() || line_break || character == QChar::ObjectReplacementCharacter) {
            end_run(index);
            if (line_break)
                line_start = true;
            continue;
        }
        if (run_start < 0) {
            run_start = index;
            // Only the first run after a line break opens its line. Indentation before it starts
            // no run, so it doesn't change this.
            run_first_on_line = line_start;
            line_start = false;
        }
        if (!run_has_word) {
            // A high surrogate is classified together with the unit after it, so a letter outside
            // the Basic Multilingual Plane makes the run a word.
            if (character.isHighSurrogate() && index + 1 < text.size())
                run_has_word = QChar::isLetterOrNumber(QChar::surrogateToUcs4(character, text.at(index + 1)));
            else
                run_has_word = character.isLetterOrNumber();
        }
    }
    end_run(text.size());
    return count;
}
