#pragma once

#include "dialogs/modern_dialog.h"

#include <QPair>

#include <optional>

class QComboBox;
class QLineEdit;

// Asks how to back up the vault: as a ZIP, optionally protected by a
// password, or as a tar.gz, which takes no password.
class BackupDialog : public ModernDialog
{
    Q_OBJECT

public:
    explicit BackupDialog(QWidget *parent = nullptr);

    // Runs the dialog modally: get_data() when accepted, nothing when
    // cancelled. The password field is emptied either way.
    static std::optional<QPair<QString, QString>> ask(QWidget *parent);

    // ("zip" or "tar", the password exactly as typed).
    QPair<QString, QString> get_data() const;
    // Empties the password field, so the secret does not stay in a widget.
    void clear_password();

    QComboBox *format_combo() const { return m_format; }
    QLineEdit *password_field() const { return m_password; }

private:
    void on_format_changed();

    QComboBox *m_format = nullptr;
    QLineEdit *m_password = nullptr;
};
