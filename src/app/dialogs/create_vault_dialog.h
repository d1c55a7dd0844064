#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for an existing folder: (parent, caption, start folder) -> the chosen
// folder, or an empty string when the user cancels.
using DirectoryChooser = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;

// Qt's directory chooser, showing folders only and leaving symbolic links as
// they are.
QString choose_existing_directory(QWidget *parent, const QString &caption, const QString &start);

// The folder that vault choosers start in: ~/Documentos, which need not exist.
QString default_vault_folder();

// The first-run form that names a new vault and the folder to put it in,
// then creates the vault folder (or takes an existing one as it is).
class CreateVaultDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CreateVaultDialog(QWidget *parent = nullptr);

    // The vault folder once it exists and the dialog accepted.
    const std::optional<QString> &vault_path() const { return m_vault_path; }

    QLineEdit *name_input() const { return m_name_input; }
    QLineEdit *location_input() const { return m_location_input; }
    QPushButton *btn_browse() const { return m_btn_browse; }
    QPushButton *btn_create() const { return m_btn_create; }
    QPushButton *btn_cancel() const { return m_btn_cancel; }
    // Tells the user why a name was refused; hidden until then.
    QLabel *error_label() const { return m_error_label; }

    void set_directory_chooser(DirectoryChooser chooser) { m_choose_directory = std::move(chooser); }

public Q_SLOTS:
    void browse_location();
    void create_vault();

private:
    void refuse(const QString &reason);

    std::optional<QString> m_vault_path;
    DirectoryChooser m_choose_directory = choose_existing_directory;
    QLineEdit *m_name_input = nullptr;
    QLineEdit *m_location_input = nullptr;
    QPushButton *m_btn_browse = nullptr;
    QPushButton *m_btn_create = nullptr;
    QPushButton *m_btn_cancel = nullptr;
    QLabel *m_error_label = nullptr;
};
