#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class MainWindow;
class QWidget;

// The commands that take the window to another vault: "Nueva Bóveda...",
// "Abrir Bóveda..." and saving a draft as a vault ("Guardar Nota" in a
// draft). They ask for the folder; the window leaves the open vault the one
// way it has (every edit saved, or the user's word to drop it) and opens the
// next one.
class VaultCommands : public QObject
{
    Q_OBJECT

public:
    explicit VaultCommands(MainWindow &window);

    void new_vault();
    void open_vault();
    // "Guardar Nota": the current tab's note; in a draft, then the whole
    // draft as a vault of the user's.
    void save_note();
    // Copies the draft, with the edits of every tab saved into it first, to
    // a folder the user names, and opens it.
    void save_draft_as_vault();
    // The same without opening it: the new vault's folder, or nothing when
    // cancelled or failed (the user was told why). The next start opens it.
    std::optional<QString> copy_draft();

    // The folder chosen in a directory dialog, or an empty string; replaceable
    // so tests need no real file dialog.
    std::function<QString(QWidget *parent, const QString &caption)> choose_folder;

private:
    // A vault folder name typed by the user, trimmed; empty when cancelled or refused.
    QString ask_folder_name(const QString &title, const QString &label);

    MainWindow &m_window;
};
