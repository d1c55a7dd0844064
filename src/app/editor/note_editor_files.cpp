// Files dropped on the editor (or pasted from a file manager): pictures are
// stored as pasted pictures are, other files attached as "Adjuntar
// Archivo..." attaches them. Apart from note_editor.cpp to keep it short.
#include "editor/attachments.h"
#include "editor/image_cache.h"
#include "editor/note_editor.h"
#include "storage/system_error_text.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextCursor>

#include <cerrno>

void NoteEditor::insert_files(const QStringList &paths)
{
    if (!fm)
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
            const Attachments::Outcome outcome = Attachments::attach(*fm, path);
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
        QImage image;
        if (image.loadFromData(bytes))
            ImageCache::instance().cache_image(absolute, ImageCache::process_image(image));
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
