/*
 * Makes a random token for each fragment to be swapped back later, and the one pattern that finds
 * any such token.
 */
#include "markdown/shield_tokens.h"

#include <QUuid>

QString ShieldTokens::fresh()
{
    // Id128 gives 32 lowercase hex digits with no braces or hyphens, which is exactly the part
    // pattern() matches.
    return QStringLiteral("-nodrashield") + QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128))
        + QLatin1Char('-');
}

const QRegularExpression &ShieldTokens::pattern()
{
    static const QRegularExpression token(QStringLiteral("-nodrashield[0-9a-f]{32}-"));
    return token;
}
