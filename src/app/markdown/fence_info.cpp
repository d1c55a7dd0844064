/*
 * Parses a fence's info string in two steps. parse() cuts off a closed "{...}" and takes the first
 * word before it as the language. read_attributes() then reads the words inside the braces into
 * the same FenceInfo, setting the id and the classes, and the language when no word named one.
 */
#include "markdown/fence_info.h"

namespace {

bool is_blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Reads the words of "{...}" (without its braces) into `info`. The first
// class names the language only when no word before the braces did.
void read_attributes(QStringView inside, FenceInfo &info)
{
    const bool language_given = !info.language.isEmpty();
    qsizetype at = 0;
    while (at < inside.size()) {
        while (at < inside.size() && is_blank(inside[at]))
            ++at;
        const qsizetype start = at;
        bool quoted = false;
        while (at < inside.size() && (quoted || !is_blank(inside[at]))) {
            if (inside[at] == QLatin1Char('"'))
                quoted = !quoted;
            ++at;
        }
        const QStringView word = inside.mid(start, at - start);
        // Words of one character, such as a lone "#" or ".", and key=value words are skipped.
        // Quotes keep blanks inside a word, so key="a b" is dropped whole, and a word that starts
        // with any other character is ignored.
        if (word.size() < 2 || word.contains(QLatin1Char('=')))
            continue;
        if (word.front() == QLatin1Char('#')) {
            info.id = word.mid(1).toString();
        } else if (word.front() == QLatin1Char('.')) {
            if (!language_given && info.language.isEmpty())
                info.language = word.mid(1).toString().toLower();
            else
                info.classes.append(word.mid(1).toString());
        }
    }
}

} // namespace

FenceInfo FenceInfo::parse(QStringView info)
{
    FenceInfo parsed;
    const QStringView text = info.trimmed();
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
    // For " python {#id .x}", before is "python". For "{.python", with no closing brace, before is
    // the whole text, so the language becomes "{.python".
    const QStringView before = (close < 0 ? text : text.left(open)).trimmed();
    qsizetype word_end = 0;
    while (word_end < before.size() && !is_blank(before[word_end]))
        ++word_end;
    parsed.language = before.left(word_end).toString().toLower();
    if (close >= 0) {
        parsed.has_attributes = true;
        read_attributes(text.mid(open + 1, close - open - 1), parsed);
    }
    return parsed;
}
