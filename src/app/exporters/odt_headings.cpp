/*
 * Rewrites the content.xml of an ODT package held in memory so that paragraphs whose style index
 * maps to a level become outline headings. with_headings unpacks every entry with read_entries,
 * passes content.xml through with_heading_elements, and repacks the list in the same order with
 * write_entries. A failed read, rewrite or write, or a rewrite that alters nothing, returns the
 * input bytes untouched.
 */
#include "exporters/odt_headings.h"

#include <QRegularExpression>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One package member: its path inside the ZIP and its whole uncompressed content; vector order is
// archive order and is kept on write.
struct Entry
{
    QByteArray name;
    QByteArray data;
};

// Deleters so each libarchive handle is freed on every return, early or not.
struct ReadCloser
{
    void operator()(archive *a) const { archive_read_free(a); }
};

struct WriteCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};

struct EntryFree
{
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};

std::optional<std::vector<Entry>> read_entries(const QByteArray &zip)
{
    const std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    // Only the ZIP format is enabled, so a package in any other format fails to open and the
    // caller keeps the original.
    if (archive_read_support_format_zip(in.get()) != ARCHIVE_OK
        || archive_read_open_memory(in.get(), zip.constData(), std::size_t(zip.size())) != ARCHIVE_OK)
        return std::nullopt;
    std::vector<Entry> entries;
    archive_entry *header = nullptr;
    int status = ARCHIVE_OK;
    // A warning or fatal status ends the loop and, not being ARCHIVE_EOF, discards every entry
    // read.
    while ((status = archive_read_next_header(in.get(), &header)) == ARCHIVE_OK) {
        Entry entry{archive_entry_pathname(header), {}};
        char buffer[16384];
        la_ssize_t got = 0;
        // Reads 16 KiB at a time until 0 marks the entry's end; a negative count is an error.
        while ((got = archive_read_data(in.get(), buffer, sizeof buffer)) > 0)
            entry.data.append(buffer, qsizetype(got));
        if (got < 0)
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    if (status != ARCHIVE_EOF)
        return std::nullopt;
    return entries;
}

// Write callback: appends each block libarchive emits to the QByteArray given as client data and
// reports all of it taken.
la_ssize_t append_to(archive *, void *bytes, const void *data, std::size_t length)
{
    static_cast<QByteArray *>(bytes)->append(static_cast<const char *>(data), qsizetype(length));
    return la_ssize_t(length);
}

// The archive is built wholly in memory; one byte in the last block keeps libarchive from padding
// past the ZIP's end.
std::optional<QByteArray> write_entries(const std::vector<Entry> &entries)
{
    QByteArray bytes;
    const std::unique_ptr<archive, WriteCloser> out(archive_write_new());
    // libarchive takes a compression for a whole archive only, and ODF asks
    // for "mimetype" stored: every entry is stored (pictures are compressed
    // in their own formats; the XML is small).
    if (archive_write_set_format_zip(out.get()) != ARCHIVE_OK
        || archive_write_set_format_option(out.get(), "zip", "compression", "store") != ARCHIVE_OK
        || archive_write_set_bytes_in_last_block(out.get(), 1) != ARCHIVE_OK
        || archive_write_open2(out.get(), &bytes, nullptr, append_to, nullptr, nullptr) != ARCHIVE_OK)
        return std::nullopt;
    for (const Entry &entry : entries) {
        const std::unique_ptr<archive_entry, EntryFree> header(archive_entry_new());
        archive_entry_set_pathname(header.get(), entry.name.constData());
        archive_entry_set_filetype(header.get(), AE_IFREG);
        archive_entry_set_perm(header.get(), 0644);
        archive_entry_set_size(header.get(), entry.data.size());
        // Every entry gets the time of writing, not its original one.
        archive_entry_set_mtime(header.get(), std::time(nullptr), 0);
        // A short data write fails the whole archive just as an error status does.
        if (archive_write_header(out.get(), header.get()) != ARCHIVE_OK
            || archive_write_data(out.get(), entry.data.constData(), std::size_t(entry.data.size()))
                != la_ssize_t(entry.data.size())
            || archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            return std::nullopt;
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return std::nullopt;
    return bytes;
}

// Text paragraphs hold no paragraphs, so the first "</text:p>" after a
// heading's opening tag is its end.
QString with_heading_elements(const QString &content, const QHash<int, int> &levels)
{
    // Group 1 is the block format index after "p"; group 2 is "/" for an empty, self-closed
    // paragraph.
    static const QRegularExpression opening(QStringLiteral("<text:p text:style-name=\"p(\\d+)\"(/?)>"));
    static const QString closing = QStringLiteral("</text:p>");
    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = opening.globalMatch(content);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // A style missing from levels gets 0 and stays a paragraph; with levels {12: 2}, <text:p
        // text:style-name="p12">Intro</text:p> becomes <text:h text:style-name="p12"
        // text:outline-level="2">Intro</text:h>.
        const int level = levels.value(match.captured(1).toInt());
        // A match starting before copied lies in text already emitted.
        if (level <= 0 || match.capturedStart() < copied)
            continue;
        out += QStringView(content).mid(copied, match.capturedStart() - copied);
        out += QStringLiteral("<text:h text:style-name=\"p%1\" text:outline-level=\"%2\"%3>")
                   .arg(match.captured(1))
                   .arg(level)
                   .arg(match.captured(2));
        copied = match.capturedEnd();
        if (!match.captured(2).isEmpty())
            continue;
        const qsizetype end = content.indexOf(closing, copied);
        // An unclosed paragraph leaves the whole content as it came.
        if (end < 0)
            return content;
        out += QStringView(content).mid(copied, end - copied);
        out += QStringLiteral("</text:h>");
        copied = end + closing.size();
    }
    out += QStringView(content).mid(copied);
    return out;
}

} // namespace

QByteArray OdtHeadings::with_headings(const QByteArray &odt, const QHash<int, int> &levels)
{
    // No levels means nothing to rewrite, so the package is not even unpacked.
    if (levels.isEmpty())
        return odt;
    std::optional<std::vector<Entry>> entries = read_entries(odt);
    if (!entries)
        return odt;
    bool changed = false;
    for (Entry &entry : *entries) {
        if (entry.name != "content.xml")
            continue;
        const QString content = QString::fromUtf8(entry.data);
        const QString rewritten = with_heading_elements(content, levels);
        changed = rewritten != content;
        entry.data = rewritten.toUtf8();
    }
    // Without a change the original bytes go back, with their own compression and timestamps.
    if (!changed)
        return odt;
    // If repacking fails, the document is returned without headings.
    return write_entries(*entries).value_or(odt);
}
