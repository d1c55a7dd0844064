#pragma once

#include "storage/text_fold.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// Finding a query in a note's text, as the find bar and the marks of the
// vault search do: by default case and accents are ignored the way the vault
// search ignores them (TextFold: "jardin" finds "Jardín", "n" never finds
// "ñ"); with `match_case` the text must be exactly the query. Matches never
// overlap ("aa" is found twice in "aaaa"), an empty query finds nothing, and
// no match ever holds an object replacement character (U+FFFC, a picture
// in the editor's document).
namespace FindMatches {

// A match as positions in the original text, `from` inclusive, `to` exclusive.
struct Range
{
    qsizetype from = 0;
    qsizetype to = 0;

    friend bool operator==(const Range &, const Range &) = default;
};

// The text a field may search for or put in: up to its first line break
// (a match never spans lines), without object replacement characters.
QString single_line(QStringView typed);

// TextFold::fold_with_origin, with ASCII text folded in bulk: on a long
// note the character-by-character fold was most of a search.
TextFold::Folded fold_with_origin(QStringView text);

// One text searched for query after query: its folded form is made once,
// at the first search that ignores case and accents.
class Searchable
{
public:
    explicit Searchable(QString text);

    std::vector<Range> find(QStringView query, bool match_case) const;
    const QString &text() const { return m_text; }
    // The text's `removed` units at `from` gave way to `inserted`: only the
    // lines the edit touched are folded again, so a search after typing in
    // a long note costs what its lines cost, not the whole note's fold.
    void replace(qsizetype from, qsizetype removed, QStringView inserted);

private:
    QString m_text;
    mutable std::optional<TextFold::Folded> m_folded;
};

// Every match of `query` in `text`, in order.
std::vector<Range> find(QStringView text, QStringView query, bool match_case);

} // namespace FindMatches
