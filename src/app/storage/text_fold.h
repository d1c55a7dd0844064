#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The form in which searches compare text, so that what people type finds
// what they wrote: lower case, accents and other combining marks dropped
// ("Jardín", "JARDIN" and "jardin" are one), "ñ" kept apart from "n" (a
// letter of its own in Spanish, also when written as "n" + U+0303), "ß" as
// "ss". Decompositions are the canonical ones (NFD), applied per character,
// so precomposed and combining spellings fold alike; compatibility forms
// (full-width letters, ligatures) stay as they are.
namespace TextFold {

QString fold(QStringView text);

struct Folded
{
    QString text;
    // For each UTF-16 unit of `text`, where its character starts in the
    // original; one more entry at the end, the original's length.
    std::vector<qsizetype> origin;
};
Folded fold_with_origin(QStringView text);

} // namespace TextFold
