#include "storage/note_file_watch.h"

#include "storage/file_manager.h"

#include <QFileInfo>

NoteFileWatch::NoteFileWatch(QObject *parent)
    : QObject(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settle_ms);
    connect(&m_settle, &QTimer::timeout, this, &NoteFileWatch::look);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
}

void NoteFileWatch::watch(const FileManager *fm, const QString &note_id, const std::optional<QString> &known_text)
{
    stop();
    m_fm = fm;
    m_note_id = note_id;
    m_path = fm->get_abs_path(note_id);
    m_known_text = known_text;
    m_known_missing = false;
    m_watcher.addPath(m_path);
}

void NoteFileWatch::follow(const QString &note_id)
{
    if (!m_fm)
        return;
    const FileManager *fm = m_fm;
    const std::optional<QString> known = m_known_text;
    watch(fm, note_id, known);
}

void NoteFileWatch::set_known_text(const QString &text)
{
    m_known_text = text;
    m_known_missing = false;
    // A save by renaming a new file over the old one ends the watch of the
    // old file: the path is watched again.
    if (m_fm && !m_watcher.files().contains(m_path))
        m_watcher.addPath(m_path);
}

void NoteFileWatch::stop()
{
    m_settle.stop();
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    m_fm = nullptr;
    m_note_id.clear();
    m_path.clear();
}

void NoteFileWatch::look()
{
    if (!m_fm)
        return;
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
    const NoteReadResult read = m_fm->read_note_result(m_note_id);
    switch (read.status) {
    case NoteReadResult::Status::Missing:
        if (!m_known_missing) {
            m_known_missing = true;
            Q_EMIT deleted_outside();
        }
        return;
    case NoteReadResult::Status::Unreadable:
        // Rewritten in another encoding (the file has been quiet for a
        // while, so it is not a write under way): what the program holds is
        // no longer what the file holds.
        m_known_missing = false;
        if (!m_known_text)
            return;
        m_known_text.reset();
        Q_EMIT changed_outside();
        return;
    case NoteReadResult::Status::Ok:
        break;
    }
    m_known_missing = false;
    if (read.text == m_known_text)
        return;
    m_known_text = read.text;
    Q_EMIT changed_outside();
}
