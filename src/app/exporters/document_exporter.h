#pragma once

#include "base/result.h"

#include <QString>

#include <memory>
#include <optional>

class FileManager;

// Exports one note for word processors. ODT: the note's HTML
// (MarkdownRenderer) as Qt's rich-text engine lays it out, pictures
// embedded. DOCX: built from the note's parsed Markdown (MarkdownTree) as
// DocxMarkdown writes it: Word's heading styles, formatted runs, web links,
// numbered and bulleted lists, tables, quotes, code, and pictures inline no
// wider than the text; note links as their text. A picture that cannot be
// found or read is written as text and the export goes on.
//
// Pictures are looked up through the vault (FileManager::resolve_file_path)
// when there is one. Failures print one line and return their message; an existing
// file at the output path is replaced only by a complete document. Holds
// nothing but the file store; safe on a worker thread while a
// QGuiApplication exists.
class DocumentExporter
{
public:
    explicit DocumentExporter(std::shared_ptr<const FileManager> file_manager = {});

    Result<void> export_odt(const QString &html_content, const QString &output_path,
                            const QString &base_url = {}) const;
    Result<void> export_docx(const QString &content_text, const QString &output_path) const;

    // The HTML handed to Qt for the ODT: every src="..." the vault resolves
    // points at the file, 600 px wide with the height that keeps the
    // picture's proportions (Qt's ODF writer drops the proportions when
    // given a width alone); any other src is left as written.
    QString with_placed_pictures(const QString &html_content) const;

    static constexpr int odt_picture_width = 600;

private:
    std::optional<QString> find_picture(const QString &reference) const;

    std::shared_ptr<const FileManager> m_file_manager;
};
