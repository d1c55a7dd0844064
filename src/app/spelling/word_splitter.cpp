#include "spelling/word_splitter.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// What reads as an address or markup rather than prose, compiled once per
// process (compiling in the styling pass would slow every keystroke).
const QRegularExpression &not_words()
{
    static const QRegularExpression pattern(
        QStringLiteral(
            // Markdown links and pictures, their destinations and reference labels.
            R"(!?\[[^\]]*\]\([^)]*\)?|!?\[[^\]]*\]\[[^\]]*\]|^\s*\[[^\]]+\]:.*$)"
            // URLs with a scheme, "www." addresses and e-mail addresses.
            R"(|\b[A-Za-z][A-Za-z0-9+.-]*://\S*|\bwww\.\S*|\bmailto:\S*|[\w.+-]+@[\w-]+(?:\.[\w-]+)*)"
            // HTML tags, comments and entities.
            R"(|<!--.*?(?:-->|$)|</?[A-Za-z][^<>]*>|&#?\w+;)"
            // File and host names: letters, a dot, letters, with no space between.
            R"(|\w+(?:\.\w+)+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool is_apostrophe(QChar c)
{
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

bool is_word_character(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

} // namespace

namespace WordSplitter {

QList<TextSpan> words(const QString &line, const QList<TextSpan> &skipped)
{
    const int size = int(line.size());
    QList<bool> blocked(size, false);
    auto block = [&](int start, int length) {
        const int from = std::clamp(start, 0, size);
        const int to = std::clamp(start + length, from, size);
        std::fill(blocked.begin() + from, blocked.begin() + to, true);
    };
    for (const TextSpan &span : skipped)
        block(span.start, span.length);
    QRegularExpressionMatchIterator matches = not_words().globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        block(int(match.capturedStart()), int(match.capturedLength()));
    }

    QList<TextSpan> found;
    int at = 0;
    while (at < size) {
        if (!is_word_character(line.at(at))) {
            ++at;
            continue;
        }
        // A run of letters and digits, joined by apostrophes and underscores
        // that stand between two of them.
        const int start = at;
        bool digits = false;
        bool joined = false;
        bool lower = false;
        bool is_blocked = false;
        while (at < size) {
            const QChar c = line.at(at);
            if (is_word_character(c)) {
                digits = digits || c.isNumber();
                lower = lower || c.isLower();
                is_blocked = is_blocked || blocked.at(at);
                ++at;
            } else if ((is_apostrophe(c) || c == QLatin1Char('_')) && at + 1 < size
                       && is_word_character(line.at(at + 1))) {
                joined = true;
                ++at;
            } else {
                break;
            }
        }
        const int length = at - start;
        if (!digits && !joined && !is_blocked && length > 1 && lower)
            found.append({start, length});
    }
    return found;
}

TextSpan word_at(const QList<TextSpan> &words, int position)
{
    for (const TextSpan &word : words) {
        if (word.start <= position && position <= word.end())
            return word;
    }
    return {};
}

} // namespace WordSplitter
