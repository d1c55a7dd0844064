/*
 * Guesses a code block's language from the first sign that holds, in this order: a language the
 * code names itself, a whole JSON value, a unified diff, a leading include line. Nothing found
 * gives an empty string. A self-named language that SourceLexer cannot serve also gives empty,
 * without trying the later tests.
 */
#include "markdown/language_guess.h"

#include "markdown/source_lexer.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace {

bool is_json(const QString &code)
{
    const QStringView trimmed = QStringView(code).trimmed();
    // Text that does not start with "{" or "[" never reaches the parser, so a bare number or
    // string is not taken for JSON.
    if (trimmed.isEmpty() || (trimmed.front() != QLatin1Char('{') && trimmed.front() != QLatin1Char('[')))
        return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && !document.isNull();
}

bool is_unified_diff(const QStringList &lines)
{
    if (lines.value(0).startsWith(QLatin1String("diff --git ")))
        return true;
    return lines.size() >= 3 && lines.at(0).startsWith(QLatin1String("--- "))
        && lines.at(1).startsWith(QLatin1String("+++ ")) && lines.at(2).startsWith(QLatin1String("@@ "));
}

bool opens_with_an_include(const QStringList &lines)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*(<[^>\\s]+>|\"[^\"]+\")\\s*$"));
    return include.match(lines.value(0)).hasMatch();
}

} // namespace

QString LanguageGuess::guess(const QString &code)
{
    const QString named = SourceLexer::language_named_in(code);
    if (!named.isEmpty())
        return SourceLexer::for_language(named) ? named : QString();
    if (is_json(code))
        return QStringLiteral("json");
    // Only the first 4096 characters are split, so a long block costs no more than a short one;
    // the tests read at most three lines.
    const QStringList lines = QStringView(code).left(4096).toString().split(QLatin1Char('\n'));
    if (is_unified_diff(lines))
        return QStringLiteral("diff");
    if (opens_with_an_include(lines))
        return QStringLiteral("cpp");
    return {};
}
