// Pasting and dropping into the editor: pictures are stored in the vault
// and linked, rich text becomes Markdown, files from a file manager are
// linked (pictures stored as pasted pictures are, other files attached as
// "Adjuntar Archivo..." attaches them).
#include "base/log_line.h"
#include "editor/attachments.h"
#include "editor/image_cache.h"
#include "editor/image_objects.h"
#include "editor/note_editor.h"
#include "editor/rich_paste.h"
#include "editor/table_objects.h"
#include "storage/file_manager.h"
#include "storage/system_error_text.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>

#include <cerrno>

namespace {

// A picture just stored is shown from memory: its file is not read back.
void cache_stored_picture(const QString &absolute, const QByteArray &bytes)
{
    QImage image;
    if (image.loadFromData(bytes))
        ImageCache::instance().cache_image(absolute, ImageCache::process_image(image));
}

} // namespace

bool NoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasImage() || !Attachments::local_files(*source).isEmpty()
        || QTextEdit::canInsertFromMimeData(source);
}

void NoteEditor::insertFromMimeData(const QMimeData *source)
{
    // Every paste and drop ends here, the pane's own included.
    if (!may_edit())
        return;
    // Files from a file manager come in as files, never as their file:// text.
    if (const QStringList files = Attachments::local_files(*source); !files.isEmpty()) {
        insert_files(files);
        return;
    }
    // Text copied from an editor of ours (Qt marks its rich text) is already
    // the note's Markdown: converting it would escape its markers.
    if (!source->hasImage() && source->hasHtml() && source->html().contains(QLatin1String("qrichtext"))) {
        insert_pasted_markdown(source->text().remove(QChar::ObjectReplacementCharacter));
        return;
    }
    if (!source->hasImage() && source->hasHtml()) {
        insert_pasted_markdown(
            RichPaste::html_to_markdown(source->html(), [this](const QByteArray &bytes, const QString &file_name) {
                QString absolute;
                const QString target = store_picture(bytes, file_name, absolute);
                if (!target.isEmpty())
                    cache_stored_picture(absolute, bytes);
                return target;
            }));
        return;
    }
    if (!source->hasImage()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    const QImage image = qvariant_cast<QImage>(source->imageData());
    if (!image.isNull())
        insert_pasted_image(image);
}

QString NoteEditor::store_picture(const QByteArray &bytes, const QString &file_name, QString &absolute)
{
    const Result<QString> stored = m_store->save_image(bytes, file_name);
    if (!stored) {
        log_line(QStringLiteral("Error saving image: %1").arg(stored.message()));
        Q_EMIT status_message(QStringLiteral("No se pudo guardar la imagen: %1").arg(stored.message()));
        return QString();
    }
    const QString &relative = stored.value();
    absolute = QDir(m_store->root_path()).filePath(relative);
    if (m_note_path.isEmpty())
        return relative;
    const QString note_folder = QFileInfo(QDir(m_store->root_path()).filePath(m_note_path)).path();
    return QDir(note_folder).relativeFilePath(absolute);
}

void NoteEditor::insert_pasted_markdown(const QString &markdown)
{
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int start = cursor.position();
    cursor.insertText(markdown);
    const int end = cursor.position();
    cursor.endEditBlock();
    // Its pictures and tables join the text's undo step: one Ctrl+Z takes
    // the whole paste back, and the history before it stays as it was.
    cursor.joinPreviousEditBlock();
    const int pictures = ImageObjects::insert_after_links(document(), start, end);
    TableObjects::render_tables(document(), start, end + pictures);
    cursor.endEditBlock();
    ensureCursorVisible();
}

void NoteEditor::insert_pasted_image(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    QString absolute;
    const QString target = store_picture(png, pasted_image_name(), absolute);
    if (target.isEmpty())
        return;
    ImageCache::instance().cache_image(absolute, ImageCache::process_image(image));
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock(); // the link and its picture are one undo step
    cursor.insertText(QStringLiteral("![Image](%1)").arg(target));
    QTextImageFormat picture;
    picture.setName(absolute);
    cursor.insertImage(picture);
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void NoteEditor::insert_files(const QStringList &paths)
{
    if (!m_store)
        return;
    QStringList links;
    QStringList failures;
    for (const QString &path : paths) {
        const QFileInfo file_info(path);
        const QString name = file_info.fileName();
        const auto failed = [&](const QString &why) { failures << QStringLiteral("«%1»: %2").arg(name, why); };
        if (!file_info.exists()) {
            failed(system_error_text(ENOENT));
            continue;
        }
        if (file_info.isDir()) {
            failed(system_error_text(EISDIR));
            continue;
        }
        if (!Attachments::is_picture(path)) {
            const Attachments::Outcome outcome = Attachments::attach(*m_store, path);
            if (outcome.link)
                links << *outcome.link;
            else
                failed(outcome.error);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failed(file.errorString());
            continue;
        }
        // The file's own bytes under its own name: a copy, not a re-encoding.
        const QByteArray bytes = file.readAll();
        QString absolute;
        const QString target = store_picture(bytes, name, absolute);
        if (target.isEmpty()) {
            failed(QStringLiteral("no se pudo guardar la imagen"));
            continue;
        }
        cache_stored_picture(absolute, bytes);
        links << QStringLiteral("![%1](%2)").arg(file_info.completeBaseName(), target);
    }
    if (!links.isEmpty()) {
        // Each link on a line of its own, the text around it kept on its lines.
        QString text = links.join(QLatin1Char('\n'));
        QTextCursor around = textCursor();
        around.setPosition(textCursor().selectionStart());
        if (!around.atBlockStart())
            text.prepend(QLatin1Char('\n'));
        around.setPosition(textCursor().selectionEnd());
        if (!around.atBlockEnd())
            text.append(QLatin1Char('\n'));
        insert_pasted_markdown(text);
    }
    if (failures.size() == 1)
        Q_EMIT status_message(QStringLiteral("No se pudo añadir %1").arg(failures.first()));
    else if (!failures.isEmpty())
        Q_EMIT status_message(QStringLiteral("No se pudieron añadir: %1").arg(failures.join(QStringLiteral("; "))));
}
