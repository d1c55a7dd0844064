#include "exporters/pdf_exporter.h"

#include "base/log_line.h"
#include "exporters/pdf_outline.h"
#include "exporters/rich_text_html.h"
#include "markdown/markdown_renderer.h"
#include "storage/atomic_write.h"
#include "theme/themes.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// The document is laid out in CSS pixels (1/96 inch) on a writer of the same
// resolution, so style sizes, picture sizes and the page agree.
constexpr int dots_per_inch = 96;
constexpr qreal millimetre = dots_per_inch / 25.4;
constexpr qreal page_width = 210 * millimetre;
constexpr qreal page_height = 297 * millimetre;
constexpr qreal page_margin = 25 * millimetre;

struct PrintColors
{
    QString page_background;
    QString text;
    QString border;
    QString code_background; // code keeps a light card: its colours are for light backgrounds
    QString code_text;
    QString link;
};

PrintColors print_colors(const QString &theme_name)
{
    if (theme_name == QLatin1String("Dark"))
        return {QStringLiteral("#1e1e1e"), QStringLiteral("#d4d4d4"), QStringLiteral("#454545"),
                QStringLiteral("#e8e8ec"), QStringLiteral("#202020"), QStringLiteral("#6cb6ff")};
    return {QStringLiteral("#FAFAFA"), QStringLiteral("#202020"), QStringLiteral("#C0C0C0"),
            QStringLiteral("#EEEEF0"), QStringLiteral("#202020"), QStringLiteral("#1a56db")};
}

// The fetcher: the document asks it for every picture.
class ExportDocument : public QTextDocument
{
public:
    explicit ExportDocument(const PDFExporter::ResolveCallback &resolve)
        : m_resolve(resolve)
    {
    }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::ImageResource)
            return QTextDocument::loadResource(type, name);
        QImage image;
        try {
            image = fetch(name);
        } catch (const std::exception &error) {
            log_line(QStringLiteral("Fetcher Error: %1").arg(QString::fromLocal8Bit(error.what())));
        }
        // Cached, or the layout asks again for every paint.
        addResource(type, name, image);
        return image;
    }

private:
    QImage fetch(const QUrl &name) const
    {
        const QUrl resolved = name.isRelative() ? baseUrl().resolved(name) : name;
        QString local = resolved.toString(QUrl::FullyEncoded);
        if (local.startsWith(QLatin1String("file://")))
            local = local.mid(7);
        local = QUrl::fromPercentEncoding(local.toUtf8());
        if (QFileInfo::exists(local))
            return QImage(local);
        if (m_resolve) {
            const std::optional<QString> found = m_resolve(local);
            if (found && !found->isEmpty() && QFileInfo::exists(*found))
                return QImage(*found);
        }
        return QImage();
    }

    PDFExporter::ResolveCallback m_resolve;
};

// The width asked for in the note (or else the height), the picture's own
// otherwise; always in the picture's proportions.
QSizeF picture_size(const QTextImageFormat &format, const QSize &natural)
{
    const qreal aspect = qreal(std::max(1, natural.height())) / std::max(1, natural.width());
    if (format.width() > 0)
        return {format.width(), format.width() * aspect};
    if (format.height() > 0)
        return {format.height() / aspect, format.height()};
    return QSizeF(std::max(1, natural.width()), std::max(1, natural.height()));
}

// Gives each picture a size that fits the text area, keeping its aspect, so
// that the layout never splits one across pages; a picture that cannot be
// loaded is taken out rather than shown broken. A paragraph holding a
// picture is set at single line height: the body's 160 % would add 60 % of
// the picture's height below it.
void fit_pictures(QTextDocument &document, const QSizeF &area)
{
    struct Picture
    {
        int position;
        QTextImageFormat format;
        bool found;
    };
    std::vector<Picture> pictures;
    std::vector<int> blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull()) {
                for (int i = 0; i < fragment.length(); ++i)
                    pictures.push_back({fragment.position() + i, format, false});
                continue;
            }
            const QSizeF wanted = picture_size(format, image.size());
            const qreal scale = std::min({1.0, area.width() / wanted.width(), area.height() / wanted.height()});
            format.setWidth(wanted.width() * scale);
            format.setHeight(wanted.height() * scale);
            for (int i = 0; i < fragment.length(); ++i)
                pictures.push_back({fragment.position() + i, format, true});
            if (blocks.empty() || blocks.back() != block.position())
                blocks.push_back(block.position());
        }
    }
    for (const int position : blocks) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        QTextBlockFormat format = cursor.blockFormat();
        format.setLineHeight(100, QTextBlockFormat::SingleHeight);
        cursor.setBlockFormat(format);
    }
    // From the end, so that removing a picture does not move the others.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        QTextCursor cursor(&document);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        if (it->found)
            cursor.setCharFormat(it->format);
        else
            cursor.removeSelectedText();
    }
}

// The note's headings where the layout put them, for the PDF's outline.
// The first block is the title printed above the note, not one of them.
QList<PdfOutline::Heading> headings_of(const QTextDocument &document)
{
    constexpr double points_per_unit = 72.0 / dots_per_inch;
    QList<PdfOutline::Heading> headings;
    for (QTextBlock block = document.begin().next(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        const QString title = block.text().simplified();
        if (level <= 0 || title.isEmpty())
            continue;
        const qreal top = document.documentLayout()->blockBoundingRect(block).top();
        const int page = int(top / page_height);
        headings.append({title, level, page, (page_height - (top - page * page_height)) * points_per_unit});
    }
    return headings;
}

Result<QByteArray> render(QTextDocument &document, const PrintColors &colors, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(dots_per_inch);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Nodra"));
        writer.setTitle(title);
        document.documentLayout()->setPaintDevice(&writer);
        document.setPageSize(QSizeF(page_width, page_height));

        const int pages = std::max(1, document.pageCount());
        QPainter painter;
        if (!painter.begin(&writer))
            return Failure::failed(QStringLiteral("No se pudo iniciar el documento PDF"));
        QFont footer_font(QStringLiteral("DejaVu Sans"));
        footer_font.setPointSizeF(9);
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !writer.newPage())
                return Failure::failed(QStringLiteral("No se pudo añadir una página al PDF"));
            const QRectF sheet(0, 0, page_width, page_height);
            painter.fillRect(sheet, QColor(colors.page_background));

            painter.save();
            painter.translate(0, -page * page_height);
            const QRectF visible(0, page * page_height + page_margin, page_width, page_height - 2 * page_margin);
            painter.setClipRect(visible);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = visible;
            context.palette.setColor(QPalette::Text, QColor(colors.text));
            document.documentLayout()->draw(&painter, context);
            painter.restore();

            painter.setFont(footer_font);
            painter.setPen(QColor(colors.text));
            const QRectF footer(0, page_height - page_margin, page_width, page_margin);
            painter.drawText(footer, Qt::AlignCenter, QStringLiteral("Página %1 de %2").arg(page + 1).arg(pages));
        }
        if (!painter.end())
            return Failure::failed(QStringLiteral("No se pudo terminar el documento PDF"));
    }
    return PdfOutline::with_outline(buffer.data(), headings_of(document));
}

// Qt's rich-text engine draws no form controls: the ticks of a task list
// become the ballot-box characters, which read the same on paper.
} // namespace

QString PDFExporter::build_html(const QString &title, const QString &content)
{
    const QString escaped = title.toHtmlEscaped();
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>") + escaped
        + QStringLiteral("</title>\n<meta charset=\"utf-8\">\n</head>\n<body class=\"NoteEditor\">\n<h1 "
                         "class=\"doc-title\">")
        + escaped + QStringLiteral("</h1>\n")
        + RichTextHtml::for_rich_text(MarkdownRenderer::process_markdown_content(content))
        + QStringLiteral("</body>\n</html>\n");
}

QString PDFExporter::style_sheet(const QString &theme_name)
{
    const PrintColors c = print_colors(theme_name);
    // Page size, margins and the footer are drawn by the exporter: Qt's
    // rich-text engine has no paged media.
    const QString print = QStringLiteral(
        "body { font-family: \"DejaVu Sans\", Helvetica, Arial, sans-serif; font-size: 11pt; line-height: 160%; "
        "color: %1; background-color: %2; margin: 0; padding: 0; }\n"
        "h1.doc-title { font-size: 24pt; font-weight: bold; text-align: center; margin-bottom: 2em; "
        "padding-bottom: 0.5em; }\n"
        // A dark theme's editor colours its headings and lists for a dark
        // background, which a light page does not have.
        "h1, h2, h3, h4, h5, h6 { page-break-after: avoid; margin-top: 1.5em; color: %1; }\n"
        "p, li, td, th, dt, dd, blockquote { color: %1; }\n"
        "a { color: %5; }\n"
        "table { width: 100%; border-collapse: collapse; margin-bottom: 1em; }\n"
        "th, td { border: 1px solid %3; padding: 8px; }\n"
        "pre { padding: 10px; white-space: pre-wrap; font-size: 10pt; background-color: %4; color: %6; }\n"
        // The editor's code colours are for its own background, and its
        // inline-code look would stripe every line of a block.
        "code, pre code { background-color: %4; color: %6; }\n");
    return ThemeManager::get_editor_style(theme_name, QString(), QString(), QString()) + QLatin1Char('\n')
        + print.arg(c.text, c.page_background, c.border, c.code_background, c.link, c.code_text);
}

Result<void> PDFExporter::export_to_pdf(const QString &title, const QString &content, const QString &output_path,
                                        const QString &theme_name, const ResolveCallback &resolve_image_callback,
                                        const QString &base_url) const
{
    const PrintColors colors = print_colors(theme_name);
    ExportDocument document(resolve_image_callback);
    document.setBaseUrl(QUrl::fromLocalFile(QDir(base_url).absolutePath() + QLatin1Char('/')));
    document.setDefaultStyleSheet(style_sheet(theme_name));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(11);
    document.setDefaultFont(font);
    document.setHtml(build_html(title, content));

    QTextFrameFormat root = document.rootFrame()->frameFormat();
    root.setMargin(page_margin);
    root.setPadding(0);
    document.rootFrame()->setFrameFormat(root);
    // A line of text's worth below the area: Qt moves a line to the next
    // page only when it fits on an empty one.
    fit_pictures(document, QSizeF(page_width - 2 * page_margin, page_height - 2 * page_margin - 24));

    const Result<QByteArray> pdf = render(document, colors, title);
    if (!pdf)
        return pdf.failure();
    return write_file_atomically(output_path, pdf.value());
}

void PDFExporter::warm_up()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QTextDocument document;
        document.setHtml(QStringLiteral("<h1>Nodra</h1><p>PDF</p>"));
        QPainter painter(&writer);
        document.drawContents(&painter);
    }
    if (!buffer.data().startsWith("%PDF"))
        throw std::runtime_error("the PDF writer produced no document");
}
