/*
 * Adds the outline by appending an incremental update to the PDF bytes, with no full PDF parse:
 * byte and regex searches read the last trailer, then find the catalog by its number and walk the
 * page tree from it. Headings are turned into a tree by level. New objects get numbers from the
 * old /Size onward: the outline root first, then one object per heading, then the catalog
 * rewritten under its own number. A cross-reference section with two subsections and a trailer
 * whose /Prev names the old section close the update. Each check that fails along the way returns
 * the input unchanged.
 */
#include "exporters/pdf_outline.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A dictionary entry that refers to an object: "/Root 12 0 R".
std::optional<int> reference(const QByteArray &text, const char *key)
{
    // Only generation-0 references match, and the first match in the text wins.
    const QRegularExpression entry(QStringLiteral("/%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
    const QRegularExpressionMatch match = entry.match(QString::fromLatin1(text));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// What is between "N 0 obj" and "endobj", trimmed.
std::optional<QByteArray> object_body(const QByteArray &pdf, int number)
{
    const QByteArray opening = QByteArray::number(number) + " 0 obj";
    // If a number is defined more than once, the earliest definition that starts a token is the
    // one read.
    for (qsizetype at = pdf.indexOf(opening); at >= 0; at = pdf.indexOf(opening, at + 1)) {
        // The number must start a token: "12 0 obj" is not "2 0 obj".
        if (at > 0 && !QChar::isSpace(uchar(pdf.at(at - 1))))
            continue;
        const qsizetype start = at + opening.size();
        const qsizetype end = pdf.indexOf("endobj", start);
        if (end < 0)
            return std::nullopt;
        return pdf.mid(start, end - start).trimmed();
    }
    return std::nullopt;
}

// The pages in order, walking the page tree from its root.
bool collect_pages(const QByteArray &pdf, int node, std::vector<int> &pages, int depth = 0)
{
    const std::optional<QByteArray> body = object_body(pdf, node);
    // A depth past 32 fails the whole walk, which bounds the recursion when a kid refers back to
    // an ancestor.
    if (!body || depth > 32)
        return false;
    // "/Page" is a substring of "/Pages", so a leaf is told apart by holding the first without the
    // second.
    if (!body->contains("/Pages") && body->contains("/Page")) {
        pages.push_back(node);
        return true;
    }
    static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
    const QRegularExpressionMatch list = kids.match(QString::fromLatin1(*body));
    if (!list.hasMatch())
        return false;
    static const QRegularExpression kid(QStringLiteral("(\\d+)\\s+0\\s+R"));
    QRegularExpressionMatchIterator each = kid.globalMatch(list.captured(1));
    while (each.hasNext()) {
        // One failing kid fails the whole walk, so the caller gets either every page or false.
        if (!collect_pages(pdf, each.next().captured(1).toInt(), pages, depth + 1))
            return false;
    }
    return true;
}

// A text string any reader shows: UTF-16BE with its byte-order mark, in hex.
QByteArray text_string(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    return hex + '>';
}

struct Item
{
    int heading = -1;
    int parent = -1; // index into the items, -1 for the outline's root
    std::vector<int> children;
    // For headings at levels 1, 2, 3, 2, the first item's count is 3.
    int count = 0; // every item below, open
};

} // namespace

QByteArray PdfOutline::with_outline(const QByteArray &pdf, const QList<Heading> &headings)
{
    if (headings.isEmpty())
        return pdf;
    const qsizetype trailer_at = pdf.lastIndexOf("trailer");
    const qsizetype startxref_at = pdf.lastIndexOf("startxref");
    if (trailer_at < 0 || startxref_at < trailer_at || pdf.lastIndexOf("xref", trailer_at) < 0)
        return pdf;
    const QByteArray trailer = pdf.mid(trailer_at, startxref_at - trailer_at);
    static const QRegularExpression size_entry(QStringLiteral("/Size\\s+(\\d+)"));
    const QRegularExpressionMatch size = size_entry.match(QString::fromLatin1(trailer));
    const std::optional<int> root = reference(trailer, "Root");
    const std::optional<int> info = reference(trailer, "Info");
    // The offset skips the nine bytes of "startxref". Text that does not parse gives 0, which the
    // check below rejects.
    const qint64 previous_xref = pdf.mid(startxref_at + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong();
    if (!size.hasMatch() || !root || previous_xref <= 0)
        return pdf;
    const std::optional<QByteArray> catalog = object_body(pdf, *root);
    // The rewrite further down drops the closing ">>", so the catalog must be a plain dictionary.
    // One that already has an outline is left as it is.
    if (!catalog || !catalog->startsWith("<<") || !catalog->endsWith(">>") || catalog->contains("/Outlines"))
        return pdf;
    const std::optional<int> page_root = reference(*catalog, "Pages");
    std::vector<int> pages;
    if (!page_root || !collect_pages(pdf, *page_root, pages) || pages.empty())
        return pdf;

    // The tree of headings: each under the last one of a lower level.
    std::vector<Item> items(std::size_t(headings.size()));
    std::vector<int> top;
    std::vector<int> open; // the chain of items a deeper heading may go under
    for (int i = 0; i < int(headings.size()); ++i) {
        // For levels 1, 2, 2, 1: item 1 goes under item 0, item 2 pops item 1 and also goes under
        // item 0, and item 3 pops both and becomes a top item.
        while (!open.empty() && headings.at(open.back()).level >= headings.at(i).level)
            open.pop_back();
        items[std::size_t(i)].heading = i;
        items[std::size_t(i)].parent = open.empty() ? -1 : open.back();
        if (open.empty())
            top.push_back(i);
        else
            items[std::size_t(open.back())].children.push_back(i);
        // Every item still open is an ancestor of the new one.
        for (const int above : open)
            ++items[std::size_t(above)].count;
        open.push_back(i);
    }

    // Objects: the outline's root, then one per heading, in order.
    const int first_new = size.captured(1).toInt();
    const int outline_root = first_new;
    // With /Size 20, the outline root is object 20 and the headings are objects 21, 22 and so on.
    const auto number_of = [&](int item) { return first_new + 1 + item; };
    const auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };
    const auto siblings = [&](int item) -> const std::vector<int> & {
        const int parent = items[std::size_t(item)].parent;
        return parent < 0 ? top : items[std::size_t(parent)].children;
    };

    // The newline keeps the first new "obj" at a line start. The offsets recorded below count that
    // newline.
    QByteArray update = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    std::vector<std::pair<int, qint64>> offsets;
    const auto add_object = [&](int number, const QByteArray &body) {
        offsets.emplace_back(number, pdf.size() + update.size());
        update += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    add_object(outline_root,
               "<< /Type /Outlines /First " + ref(number_of(top.front())) + " /Last " + ref(number_of(top.back()))
                   + " /Count " + QByteArray::number(int(headings.size())) + " >>");
    for (int i = 0; i < int(items.size()); ++i) {
        const Item &item = items[std::size_t(i)];
        const Heading &heading = headings.at(i);
        // A page index out of range goes to the first or the last page found.
        const int page = pages.at(std::size_t(std::clamp(heading.page, 0, int(pages.size()) - 1)));
        QByteArray body = "<< /Title " + text_string(heading.title) + " /Parent "
            + ref(item.parent < 0 ? outline_root : number_of(item.parent));
        const std::vector<int> &row = siblings(i);
        const auto at = std::find(row.begin(), row.end(), i);
        if (at != row.begin())
            body += " /Prev " + ref(number_of(*(at - 1)));
        if (at + 1 != row.end())
            body += " /Next " + ref(number_of(*(at + 1)));
        if (!item.children.empty())
            body += " /First " + ref(number_of(item.children.front())) + " /Last "
                + ref(number_of(item.children.back())) + " /Count " + QByteArray::number(item.count);
        // The left edge is 0, the top is the heading's y, and a null zoom keeps the reader's zoom.
        body += " /Dest [" + ref(page) + " /XYZ 0 " + QByteArray::number(heading.y, 'f', 2) + " null] >>";
        add_object(number_of(i), body);
    }
    // The catalog is added last, so offsets.back() holds its offset.
    QByteArray new_catalog = catalog->chopped(2).trimmed();
    new_catalog += "\n/Outlines " + ref(outline_root) + "\n/PageMode /UseOutlines\n>>";
    add_object(*root, new_catalog);

    // One subsection for the catalog, one for the new objects.
    const qint64 xref_at = pdf.size() + update.size();
    update += "xref\n";
    // Each entry is exactly 20 bytes, as the table format needs.
    const auto entry = [](qint64 offset) { return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n"; };
    update += QByteArray::number(*root) + " 1\n" + entry(offsets.back().second);
    // The second subsection covers the outline root and the headings, which are numbered
    // consecutively in the order they were added.
    update += QByteArray::number(first_new) + ' ' + QByteArray::number(int(offsets.size()) - 1) + '\n';
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
        update += entry(offsets[i].second);
    // first_new + offsets.size() - 1 is one past the last new number.
    update += "trailer\n<< /Size " + QByteArray::number(first_new + int(offsets.size()) - 1) + " /Root " + ref(*root);
    if (info)
        update += " /Info " + ref(*info);
    // /Prev lets a reader still find every object in the original table.
    update += " /Prev " + QByteArray::number(previous_xref) + " >>\nstartxref\n" + QByteArray::number(xref_at)
        + "\n%%EOF\n";
    return pdf + update;
}
