/*
 * Folds text for searching one code point at a time and records, for each output UTF-16 unit,
 * where its code point began in the input, so a match in the folded text maps back to a range of
 * the original. ASCII is lowered inline; every other code point goes to fold_code_point, which
 * lowers it, handles ñ and ß, and recurses on canonical decompositions.
 */
#include "storage/text_fold.h"

#include <QChar>

namespace TextFold {

namespace {

constexpr char32_t combining_tilde = 0x0303;
constexpr char16_t n_tilde = 0x00F1;

bool is_mark(char32_t code_point)
{
    switch (QChar::category(code_point)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Appends the folded form of one code point that starts at `from` in the
// original.
void fold_code_point(char32_t code_point, qsizetype from, Folded &out)
{
    // A mark appends no text and no origin entry, so text and origin stay the same length; the
    // tilde rewrites the preceding n in place, keeping n's origin.
    if (is_mark(code_point)) {
        // "n" + U+0303 is "ñ"; every other mark goes.
        if (code_point == combining_tilde && !out.text.isEmpty() && out.text.back() == QLatin1Char('n'))
            out.text.back() = QChar(n_tilde);
        return;
    }
    const char32_t lower = QChar::toLower(code_point);
    // Two units are appended, both pointing at the same origin.
    if (lower == 0x00DF || lower == 0x1E9E) { // ß, ẞ
        out.text += QStringLiteral("ss");
        out.origin.insert(out.origin.end(), 2, from);
        return;
    }
    // Caught before the decomposition step, which would split ñ into n plus a tilde and fold it to
    // n.
    if (lower == n_tilde) {
        out.text += QChar(n_tilde);
        out.origin.push_back(from);
        return;
    }
    // For example, "Í" lowers to "í", which decomposes to "i" + U+0301; "i" is appended and the
    // mark is dropped, both parts using the same from.
    if (QChar::decompositionTag(lower) == QChar::Canonical) {
        const QString parts = QChar::decomposition(lower);
        for (qsizetype i = 0; i < parts.size();) {
            const char32_t part = parts.at(i).isHighSurrogate() && i + 1 < parts.size()
                ? QChar::surrogateToUcs4(parts.at(i), parts.at(i + 1))
                : parts.at(i).unicode();
            i += QChar::requiresSurrogates(part) ? 2 : 1;
            fold_code_point(part, from, out);
        }
        return;
    }
    if (QChar::requiresSurrogates(lower)) {
        out.text += QChar(QChar::highSurrogate(lower));
        out.text += QChar(QChar::lowSurrogate(lower));
        out.origin.insert(out.origin.end(), 2, from);
    } else {
        out.text += QChar(char16_t(lower));
        out.origin.push_back(from);
    }
}

} // namespace

Folded fold_with_origin(QStringView text)
{
    Folded out;
    out.text.reserve(text.size());
    out.origin.reserve(std::size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size();) {
        const QChar unit = text.at(i);
        // A lone surrogate is not paired and is folded as its own unit.
        const bool pair = unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code_point = pair ? QChar::surrogateToUcs4(unit, text.at(i + 1)) : unit.unicode();
        if (code_point < 0x80) {
            // The common case, without the tables.
            out.text += QChar(char16_t(code_point >= 'A' && code_point <= 'Z' ? code_point + 32 : code_point));
            out.origin.push_back(i);
        } else {
            fold_code_point(code_point, i, out);
        }
        i += pair ? 2 : 1;
    }
    // The extra entry lets a match that ends at the end of the folded text map to the original's
    // end.
    out.origin.push_back(text.size());
    return out;
}

QString fold(QStringView text)
{
    return fold_with_origin(text).text;
}

} // namespace TextFold
