#pragma once

#include <QList>
#include <QString>

// A run of a line's characters: UTF-16 offsets into the line.
struct TextSpan
{
    int start = 0;
    int length = 0;

    int end() const { return start + length; }
    bool operator==(const TextSpan &) const = default;
};

// Which words of a note's line spelling looks at. Plain functions over one
// line; what the editor's styling already knows to be no prose (code,
// links to notes, pictures, markers) comes in as `skipped`, so the line is
// not parsed for it a second time.
namespace WordSplitter {

// The words of `line` to check, in order: runs of letters, a hyphen
// separating two words. Left out: anything touching `skipped`; addresses
// ("https://…", "www.…", e-mail addresses, file names such as "nota.md");
// Markdown links and their destinations; HTML tags and entities; words with
// digits, an inner apostrophe or underscore (names and identifiers the
// dictionary cannot know); single letters and words in capitals
// (abbreviations).
QList<TextSpan> words(const QString &line, const QList<TextSpan> &skipped = {});

// The word among `words` that contains `position` or ends there, or none
// (a length of zero).
TextSpan word_at(const QList<TextSpan> &words, int position);

} // namespace WordSplitter
