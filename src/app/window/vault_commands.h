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
    // The texts of the questions a new vault's place is asked with.
    struct NewVaultPrompts
    {
        QString folder_caption;
        QString name_title;
        QString name_label;
        QString taken_message; // when a file or folder of that name is there already
    };
    struct NewVaultPlace
    {
        QString folder; // where the user put it
        QString name;
        QString path; // the two together
    };
    // The steps every new vault starts with, made or copied: the folder it
    // goes in, its name (trimmed; a name, not a path), and the refusal of a
    // name that is taken. Nothing when cancelled or refused (the user was
    // told why).
    std::optional<NewVaultPlace> ask_new_vault_place(const NewVaultPrompts &prompts);

    MainWindow &m_window;
};
