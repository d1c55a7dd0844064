#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>

// The pieces in which a note's text goes into its editor, one per pass of
// the event loop: a first piece that fills a screen, then pieces sized from
// the time the earlier ones took, so that no pass holds the window for
// longer than a slice's budget whatever the note holds (code costs more
// per character than prose). A piece that holds a table also pays a cost
// that grows with the part of the note already in (Qt walks the whole
// document for its frames), learnt apart: such a piece gets less text to
// stay in the budget, and once that cost alone fills it, at least as much
// text as the walk costs, so a long note never loads in more walks than
// it must. Pieces end where a paragraph ends when one is near, so a table
// or a code block arrives whole, and always where a line ends; joined,
// they give back the text exactly.
class LoadSlices
{
public:
    // Characters of the first piece when the screen's size is not known.
    static constexpr int first_piece_chars = 4000;
    // Characters that fill a screen of `lines` lines of text: every line
    // full (a column holds fewer than this many characters).
    static constexpr int chars_per_full_line = 90;
    static qsizetype first_screen_chars(int lines) { return std::max(1, lines) * qsizetype(chars_per_full_line); }
    static constexpr int smallest_piece_chars = 1000;
    static constexpr int largest_piece_chars = 64000;
    // Time a later piece may take, leaving the rest of a 16 ms frame to
    // painting and input.
    static constexpr double slice_budget_ms = 6.0;

    LoadSlices() = default;
    // `taken`: how much of the text is already in (it follows from there).
    explicit LoadSlices(QString text, qsizetype taken = 0);

    bool done() const { return m_at >= m_text.size(); }
    // The next piece, of about `target_chars` (see cut_point).
    QString take(qsizetype target_chars);
    // Everything not taken yet.
    QString take_rest();
    // Learns from the piece last taken, of `chars` characters, which took `ms`.
    void record(qsizetype chars, double ms);
    // The size of the next piece for the budget, from what was learnt.
    qsizetype next_target() const;

    // Where a piece of `text` that starts at `from` and wants `target`
    // characters ends: before the first blank line within a quarter of the
    // target past it, else before the first line break past it, else at
    // the end of the text (a last line longer than the target is cut, but
    // never inside a surrogate pair). Always past `from` unless the text
    // ends there.
    static qsizetype cut_point(const QString &text, qsizetype from, qsizetype target);

    // Whether `text` holds two table lines in a row (lines that, trimmed,
    // begin and end with "|"): a table the editor will render.
    static bool holds_table(QStringView text);

private:
    QString m_text;
    qsizetype m_at = 0;
    bool m_last_had_table = false;
    double m_ms_per_char = 0; // 0: nothing learnt yet
    double m_table_ms = 0; // the extra of a piece with a table
};
