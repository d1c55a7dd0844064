#pragma once

#include <QString>

#include <string>
#include <string_view>

// A cheap test on a note's raw bytes that rules out most notes before the
// exact search decodes and folds them (TextFold). It never rules out a note
// the exact search would match, so results stay identical.
//
// It looks for the longest ASCII run of the folded query (line breaks
// excluded) in the note's skeleton: its bytes with ASCII letters lower-cased
// and every other character replaced by its folded form, where each ASCII
// unit of that form stays and each other unit becomes one marker byte. That
// is sound: the skeleton holds the folded text's ASCII characters with the
// same neighbours (a non-ASCII unit becomes exactly one non-ASCII byte), so
// an ASCII run of the folded text is a run of the skeleton. Two spellings go
// beyond a per-character fold and only add ASCII to the skeleton (a false
// hit, checked exactly): "n" + U+0303 folds to "ñ" but leaves "n" there.
// Bytes that are not UTF-8 (dropping them could join two pieces of text)
// and line-break normalisation (CR bytes) are left to the exact search: a
// run never spans a line break, and ill-formed bytes always go on.
class SearchPrefilter
{
public:
    explicit SearchPrefilter(const QString &folded_query);

    // False only when the note cannot contain the query.
    bool may_match(std::string_view raw) const;

    // Whether the filter is doing anything (queries without ASCII letters,
    // digits or punctuation are checked exactly in every note).
    bool active() const { return !m_needle.empty(); }

private:
    std::string m_needle;
    mutable std::string m_skeleton;
};
