/*
 * Builds the backup form inside ModernDialog's panel: a format combo and a password field,
 * coloured for the current theme, followed by Cancel and Create buttons. Choosing tar.gz empties
 * and disables the password field. get_data reads the format from the combo's visible text. ask
 * runs the form modally and empties the password whether or not it was accepted.
 */
#include "dialogs/backup_dialog.h"

#include "theme/themes.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString placeholder_zip = QStringLiteral("Dejar vacío para sin protección");
const QString placeholder_tar = QStringLiteral("No soportado para .tar");

struct Colors
{
    QString text;
    QString field;
    QString border;
};

// Text, field background and border colours; the dark set is used for any theme ThemeManager calls
// dark, and the light set for every other.
Colors colors_for(const QString &theme)
{
    if (ThemeManager::is_dark_theme(theme))
        return {QStringLiteral("#e4e4e7"), QStringLiteral("#27272a"), QStringLiteral("#3f3f46")};
    return {QStringLiteral("#18181b"), QStringLiteral("#ffffff"), QStringLiteral("#e4e4e7")};
}

} // namespace

BackupDialog::BackupDialog(QWidget *parent)
    : ModernDialog(QStringLiteral("Crear Copia de Seguridad"), QString(), parent)
{
    const Colors c = colors_for(current_theme());
    // The panel's frame rule would otherwise draw a box round each label
    // and round the password block, which are frames too.
    const QString label_style
        = QStringLiteral("QLabel { color: %1; border: none; background: transparent; }").arg(c.text);

    auto *format_row = new QHBoxLayout;
    auto *format_label = new QLabel(QStringLiteral("Formato:"), container());
    format_label->setStyleSheet(label_style);
    m_format = new QComboBox(container());
    m_format->addItems({QStringLiteral(".zip (Recomendado)"), QStringLiteral(".tar.gz")});
    m_format->setAccessibleName(QStringLiteral("Formato del respaldo"));
    m_format->setStyleSheet(QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid %3; "
                                           "border-radius: 6px; padding: 6px; }\n"
                                           "QComboBox::drop-down { border: none; }")
                                .arg(c.field, c.text, c.border));
    format_label->setBuddy(m_format);
    format_row->addWidget(format_label);
    // Stretch factor 1 gives the combo all the width the label leaves.
    format_row->addWidget(m_format, 1);

    auto *password_block = new QFrame(container());
    password_block->setObjectName(QStringLiteral("backupPasswordBlock"));
    // The ID selector limits the borderless rule to this frame, so fields placed inside it keep
    // their own borders.
    password_block->setStyleSheet(
        QStringLiteral("QFrame#backupPasswordBlock { border: none; background: transparent; }"));
    auto *password_layout = new QVBoxLayout(password_block);
    // The 10-pixel top margin separates the password block from the format row.
    password_layout->setContentsMargins(0, 10, 0, 0);
    auto *password_label = new QLabel(QStringLiteral("Contraseña (Opcional):"), password_block);
    password_label->setStyleSheet(label_style);
    m_password = new QLineEdit(password_block);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(placeholder_zip);
    m_password->setAccessibleName(QStringLiteral("Contraseña del respaldo"));
    m_password->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; "
                                             "border-radius: 6px; padding: 8px; }")
                                  .arg(c.field, c.text, c.border));
    password_label->setBuddy(m_password);
    password_layout->addWidget(password_label);
    password_layout->addWidget(m_password);

    add_content(format_row);
    add_content(password_block);

    // Neither button has a callback, so each closes the dialog by its role: Cancelar rejects and
    // Crear Respaldo accepts. With no Danger button, the primary one becomes the default, and
    // Return creates the backup.
    add_button(QStringLiteral("Cancelar"), ButtonRole::Normal);
    add_button(QStringLiteral("Crear Respaldo"), ButtonRole::Primary);
    connect(m_format, &QComboBox::currentIndexChanged, this, &BackupDialog::on_format_changed);
    // Return in the password field accepts the form directly.
    connect(m_password, &QLineEdit::returnPressed, this, &QDialog::accept);
    m_format->setFocus();
}

void BackupDialog::on_format_changed()
{
    // The tar item ".tar.gz" contains "tar"; ".zip (Recomendado)" does not.
    const bool tar = m_format->currentText().contains(QLatin1String("tar"));
    // get_data returns the field's text whatever the format, so without this a password typed
    // before switching to tar would be returned along with it.
    if (tar)
        clear_password();
    m_password->setEnabled(!tar);
    m_password->setPlaceholderText(tar ? placeholder_tar : placeholder_zip);
}

QPair<QString, QString> BackupDialog::get_data() const
{
    // Any text that lacks "zip" counts as tar.
    const QString format
        = m_format->currentText().contains(QLatin1String("zip")) ? QStringLiteral("zip") : QStringLiteral("tar");
    return {format, m_password->text()};
}

void BackupDialog::clear_password()
{
    // Unlike clear(), setText() also empties the field's undo history.
    m_password->setText(QString());
}

std::optional<QPair<QString, QString>> BackupDialog::ask(QWidget *parent)
{
    // get_data is read before clear_password. In the other order the returned password would
    // always be empty.
    return run_modal(new BackupDialog(parent),
                     [](BackupDialog &dialog, bool accepted) -> std::optional<QPair<QString, QString>> {
                         std::optional<QPair<QString, QString>> data;
                         if (accepted)
                             data = dialog.get_data();
                         dialog.clear_password();
                         return data;
                     });
}
