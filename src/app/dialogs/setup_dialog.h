#pragma once

#include "dialogs/create_vault_dialog.h"

#include <QDialog>
#include <QString>

#include <optional>

// The first-run window: create a new vault, open an existing folder as a
// vault, or start a draft vault. Accepted once a choice is complete;
// rejecting it (Escape, the close button) means the user wants to quit.
class SetupDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks for a draft vault under the temporary folder instead of a path.
    static inline const QString draft_marker = QStringLiteral("__TEMP__");

    explicit SetupDialog(QWidget *parent = nullptr);

    // A vault folder or draft_marker once a choice is complete.
    const std::optional<QString> &selected_vault_path() const { return m_selected_vault_path; }

    // Also handed to the CreateVaultDialog that create_new_vault runs.
    void set_directory_chooser(DirectoryChooser chooser) { m_choose_directory = std::move(chooser); }

public Q_SLOTS:
    void create_new_vault();
    void open_existing_vault();
    void start_draft_mode();

private:
    std::optional<QString> m_selected_vault_path;
    DirectoryChooser m_choose_directory = choose_existing_directory;
};
