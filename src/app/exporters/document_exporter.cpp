#include "exporters/document_exporter.h"

#include "base/log_line.h"
#include "base/match_replace.h"
#include "exporters/docx_markdown.h"
#include "exporters/docx_writer.h"
#include "exporters/odt_headings.h"
#include "exporters/rich_text_html.h"
#include "markdown/markdown_tree.h"
#include "storage/atomic_write.h"
#include "storage/file_manager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUrl>

#include <exception>
#include <functional>
#include <utility>

namespace {

// Runs an export, printing the line `what` names about its failure. The C++
// library's own failures (memory) end the export like any other.
Result<void> logged(const char *what, const std::function<Result<void>()> &export_document)
{
    Result<void> exported = Failure::failed({});
    try {
        exported = export_document();
    } catch (const std::exception &error) {
        exported = Failure::failed(QString::fromUtf8(error.what()));
    }
    if (!exported)
        log_line(QStringLiteral("Error exporting %1: %2").arg(QLatin1String(what), exported.message()));
    return exported;
}

// What a src attribute names once the HTML escaping and the converter's
// percent-encoding ("A%C3%B1o.png") are undone.
QString decoded_source(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#x27;"), QLatin1String("'"))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The pixel size of the picture at `path`, or an empty size when it is not
// one Qt can read.
QSize natural_size(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    const QSize size = reader.size();
    return size.isValid() ? size : reader.read().size();
}

} // namespace

DocumentExporter::DocumentExporter(std::shared_ptr<const FileManager> file_manager)
    : m_file_manager(std::move(file_manager))
{
}

QString DocumentExporter::with_placed_pictures(const QString &html_content) const
{
    if (!m_file_manager)
        return html_content;
    static const QRegularExpression tag(QStringLiteral("<[A-Za-z][^>]*>"));
    static const QRegularExpression source(QStringLiteral("(?<=\\s)src=\"([^\"]+)\""));
    // A size already in the tag (a wiki link's "|300") would come after ours
    // and win, with our height: a distorted picture.
    static const QRegularExpression size_attribute(QStringLiteral("\\s(?:width|height)=\"[^\"]*\""));
    // Web addresses and inline data are not files of the vault, even when
    // one of its files happens to share the last part of the address.
    static const QRegularExpression url_scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));

    return MatchReplace::each(
        html_content, tag, [&](const QRegularExpressionMatch &tag_match) -> std::optional<QString> {
            const QString original = tag_match.captured();
            const QRegularExpressionMatch source_match = source.match(original);
            if (!source_match.hasMatch())
                return std::nullopt;
            const QString value = source_match.captured(1);
            if (url_scheme.match(value).hasMatch())
                return std::nullopt;
            std::optional<QString> path = m_file_manager->resolve_file_path(value);
            const QString decoded = decoded_source(value);
            if (!path && decoded != value)
                path = m_file_manager->resolve_file_path(decoded);
            const QSize size = path ? natural_size(*path) : QSize();
            if (size.isEmpty())
                return std::nullopt;
            const qint64 height = (qint64(odt_picture_width) * size.height() + size.width() / 2) / size.width();
            const QString placed
                = QStringLiteral("src=\"%1\" width=\"%2\" height=\"%3\"")
                      .arg(path->toHtmlEscaped(), QString::number(odt_picture_width), QString::number(height));
            return original.left(source_match.capturedStart()).remove(size_attribute) + placed
                + original.mid(source_match.capturedEnd()).remove(size_attribute);
        });
}

Result<void> DocumentExporter::export_odt(const QString &html_content, const QString &output_path,
                                          const QString &base_url) const
{
    return logged("ODT", [&]() -> Result<void> {
        QTextDocument document;
        if (!base_url.isEmpty())
            document.setBaseUrl(QUrl::fromLocalFile(base_url + QLatin1Char('/')));
        // Qt's ODF writer keeps sizes set in points but not its own relative
        // heading sizes, which would leave headings as small as the text.
        document.setDefaultStyleSheet(
            QStringLiteral("h1 { font-size: 20pt; } h2 { font-size: 16pt; } h3 { font-size: 14pt; } "
                           "h4, h5, h6 { font-size: 12pt; } pre, code { font-family: monospace; }"));
        // Tables ask for their borders: the writer draws none otherwise.
        QString html = RichTextHtml::for_rich_text(html_content);
        html.replace(QStringLiteral("<table>"),
                     QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">"));
        document.setHtml(with_placed_pictures(html));
        // Built in memory first: the file is replaced only by a whole document.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QTextDocumentWriter writer(&buffer, "ODF");
        if (!writer.write(&document))
            return Failure::failed(QStringLiteral("No se pudo generar el documento ODT"));
        QHash<int, int> heading_levels;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() > 0)
                heading_levels.insert(block.blockFormatIndex(), block.blockFormat().headingLevel());
        }
        const Result<void> written
            = write_file_atomically(output_path, OdtHeadings::with_headings(buffer.data(), heading_levels));
        if (!written)
            return Failure::failed(QStringLiteral("No se pudo escribir %1: %2").arg(output_path, written.message()));
        return {};
    });
}

std::optional<QString> DocumentExporter::find_picture(const QString &reference) const
{
    // The vault's lookup also accepts a folder, which is no picture.
    const std::optional<QString> path = m_file_manager ? m_file_manager->resolve_file_path(reference) : reference;
    if (path && QFileInfo(*path).isFile())
        return path;
    return std::nullopt;
}

Result<void> DocumentExporter::export_docx(const QString &content_text, const QString &output_path) const
{
    return logged("DOCX", [&] {
        DocxWriter docx;
        const MarkdownTree tree(content_text);
        DocxMarkdown::write(tree, docx, [this](const QString &reference) { return find_picture(reference); });
        return docx.save(output_path);
    });
}
