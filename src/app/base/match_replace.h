#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

// Replaces each match of a pattern by text computed from the match, which
// QString::replace cannot do (it takes a fixed text with back-references).
// Matches are those of QRegularExpression::globalMatch, so they never
// overlap, and the text between them is copied as it is.
namespace MatchReplace {

// What stands for `match`; no value leaves the match as it is in the text.
using Replacement = std::function<std::optional<QString>(const QRegularExpressionMatch &match)>;

QString each(const QString &text, const QRegularExpression &pattern, const Replacement &replacement);

} // namespace MatchReplace
