#pragma once

#include <QRegularExpression>
#include <QString>

// Stand-ins for fragments of a note that must reach the exported HTML byte
// for byte (attachment anchors, clips, "&nbsp;"): the converter and its
// passes see a token in their place, and the token is swapped back after.
//
// A token is one word of ASCII letters and digits, fresh and random per
// fragment, between two hyphens: a pass that acts on whole words
// (abbreviations) can only touch a token by naming all of it, which a note
// cannot know beforehand, while the words around it stay words of their
// own, as beside the fragment it stands for. It holds nothing Markdown,
// HTML or a link's address would change: a hyphen opens a list item only
// before a space, and nothing else in it is punctuation or outside ASCII.
namespace ShieldTokens {

QString fresh();
// Matches every token fresh() can give, and nothing shorter.
const QRegularExpression &pattern();

} // namespace ShieldTokens
