#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// A cheap test on a note's raw bytes that rules out most notes before the
// exact search decodes and lower-cases them. It never rules out a note the
// exact search would match, so results stay identical.
//
// It looks for the longest plain-ASCII run of the lower-cased query with an
// ASCII-only case fold. That is sound because, apart from a couple of
// exceptions listed in ascii_lowering_exceptions(), only ASCII characters
// lower-case to ASCII; notes holding one of those exceptions, or bytes that
// are not UTF-8 (dropping them could join two pieces of text), always go on
// to the exact search.
class SearchPrefilter
{
public:
    explicit SearchPrefilter(const QString &lowered_query);

    // False only when the note cannot contain the query.
    bool may_match(std::string_view raw) const;

    // Whether the filter is doing anything (queries without ASCII letters,
    // digits or punctuation are checked exactly in every note).
    bool active() const { return !m_needle.empty(); }

    struct Exception
    {
        char32_t code_point;
        char ascii; // the ASCII character its lower-case form contains
    };
    // Non-ASCII characters whose lower-case form contains an ASCII character.
    static const std::vector<Exception> &ascii_lowering_exceptions();

private:
    std::string m_needle;
    std::vector<std::string> m_exception_bytes; // UTF-8 of the exceptions that matter
    mutable std::string m_folded;
};
