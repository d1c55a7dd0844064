#pragma once

#include "base/result.h"

#include <QString>

#include <functional>
#include <optional>

// Renders one note to a paginated A4 PDF: the note's HTML (MarkdownRenderer)
// with the editor's styles and a print style laid out by Qt's rich-text
// engine, 2.5 cm margins, the title as a centred heading and "Página N de M"
// in each bottom margin. Pictures are looked up like the vault's links:
// relative to the base folder, else through the resolve callback; a picture
// that cannot be found is left out. Qt's engine ignores max-width, so each
// picture is given a width and height that fit the text column before layout.
//
// An existing file at the output path is replaced only by a complete PDF.
// Has no state; safe on a worker thread while a QGuiApplication exists.
class PDFExporter
{
public:
    // Maps a path as written in the note to an existing file, or nothing.
    using ResolveCallback = std::function<std::optional<QString>(const QString &path)>;

    // A failure's message is ready to show.
    Result<void> export_to_pdf(const QString &title, const QString &content, const QString &output_path,
                               const QString &theme_name = QStringLiteral("Light"),
                               const ResolveCallback &resolve_image_callback = {},
                               const QString &base_url = QStringLiteral(".")) const;

    // The document handed to the layout: doctype, head, and a body whose first
    // child is the escaped title as <h1 class="doc-title">.
    static QString build_html(const QString &title, const QString &content);
    // The editor's style for HTML elements, then the print style (which wins).
    static QString style_sheet(const QString &theme_name);

    // Paints a one-page document into an in-memory PDF, so fonts and the PDF
    // engine are loaded before the first export. Safe on a worker thread.
    static void warm_up();
};
