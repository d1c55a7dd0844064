/*
 * Rebuilds the text piece by piece, with `copied` marking how far the original has been consumed:
 * for each replaced match it copies the stretch before it, then the replacement.
 */
#include "base/match_replace.h"

QString MatchReplace::each(const QString &text, const QRegularExpression &pattern, const Replacement &replacement)
{
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    // With no match at all the input comes back as it is, and no copy is built.
    if (!matches.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        std::optional<QString> replaced = replacement(match);
        // A declined match stays in the text because `copied` does not move: for "a1b2" with only
        // "1" replaced by "x", the tail "b2" is copied whole, giving "axb2".
        if (!replaced)
            continue;
        out += QStringView(text).mid(copied, match.capturedStart() - copied);
        out += *replaced;
        copied = match.capturedEnd();
    }
    out += QStringView(text).mid(copied);
    return out;
}
