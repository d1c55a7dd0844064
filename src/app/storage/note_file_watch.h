#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class FileManager;

// Tells when another program changes or deletes an open note. The watch
// knows the text the file holds as far as this program knows (as read, or
// as last saved), so the notification of our own save is recognised and
// dropped. A file rewritten in an encoding the store cannot read is a
// change too: it is no longer what the program knows. Changes are looked at once the file has been quiet for a moment:
// editors that save by writing a new file and renaming it leave the path
// missing for an instant, which is no deletion.
class NoteFileWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int settle_ms = 250;

    explicit NoteFileWatch(QObject *parent = nullptr);

    // Starts watching note `note_id` of `fm`, whose file holds `known_text`
    // (after the store's read rules), or nothing readable. Replaces any
    // earlier watch.
    void watch(const FileManager *fm, const QString &note_id, const std::optional<QString> &known_text);
    // The note was renamed or moved by this program: same text, new file.
    void follow(const QString &note_id);
    // What the file holds after a save of ours.
    void set_known_text(const QString &text);
    void stop();
    bool is_watching() const { return m_fm != nullptr; }

Q_SIGNALS:
    // The file now holds something else than the known text: another text,
    // or bytes that no longer read as text.
    void changed_outside();
    void deleted_outside();

private:
    void look();

    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    const FileManager *m_fm = nullptr;
    QString m_note_id;
    QString m_path;
    std::optional<QString> m_known_text; // nothing: the file does not read as text
    bool m_known_missing = false;
};
