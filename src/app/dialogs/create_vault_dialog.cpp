/*
 * Builds a fixed-size dark form that asks for a vault name and a parent folder. Browse fills the
 * folder through a replaceable chooser. create_vault checks the name, joins it to the folder,
 * refuses when a non-folder already sits at that path, and creates any missing folders. It then
 * records the path and accepts the dialog, so vault_path is set only on that path.
 */
#include "dialogs/create_vault_dialog.h"

#include "base/log_line.h"
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// The colours are fixed whatever the theme. The #Error, #Browse and #Cancel selectors match object
// names set in the constructor.
const char *const dialog_style = R"(QDialog {
    background-color: #2b2b2b;
    color: #ffffff;
}
QLineEdit {
    padding: 8px;
    border-radius: 4px;
    border: 1px solid #555;
    background-color: #3d3d3d;
    color: white;
}
QLabel {
    color: #ddd;
}
QLabel#Error {
    color: #f87171;
}
QPushButton {
    padding: 8px 16px;
    border-radius: 4px;
    background-color: #007acc;
    color: white;
    border: none;
}
QPushButton:hover {
    background-color: #0098ff;
}
QPushButton#Browse, QPushButton#Cancel {
    background-color: #444;
}
)";

// Creates `folder` with every missing parent; the system's reason on failure.
std::optional<QString> make_folders(const QString &folder)
{
    std::error_code error;
    // encodeName gives the file name in the system's local encoding. The error_code overload
    // reports a failure instead of throwing.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error)
        return QString::fromLocal8Bit(QByteArray::fromStdString(error.message()));
    return std::nullopt;
}

} // namespace

QString choose_existing_directory(QWidget *parent, const QString &caption, const QString &start)
{
    // An empty string comes back when the user cancels.
    return QFileDialog::getExistingDirectory(parent, caption, start,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

QString default_vault_folder()
{
    // The folder is not checked here; it may not exist.
    return QDir::homePath() + QStringLiteral("/Documentos");
}

CreateVaultDialog::CreateVaultDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Crear Nueva Bóveda"));
    setFixedSize(500, 250);
    setStyleSheet(QLatin1String(dialog_style));

    auto *layout = new QVBoxLayout(this);

    auto *name_label = new QLabel(QStringLiteral("Nombre de la Bóveda:"), this);
    layout->addWidget(name_label);
    m_name_input = new QLineEdit(this);
    m_name_input->setPlaceholderText(QStringLiteral("Ej: Mis Notas"));
    m_name_input->setAccessibleName(QStringLiteral("Nombre de la Bóveda"));
    name_label->setBuddy(m_name_input);
    layout->addWidget(m_name_input);

    auto *location_label = new QLabel(QStringLiteral("Guardar en (Carpeta Padre):"), this);
    layout->addWidget(location_label);
    auto *location_row = new QHBoxLayout;
    // The field starts out holding default_vault_folder().
    m_location_input = new QLineEdit(default_vault_folder(), this);
    m_location_input->setAccessibleName(QStringLiteral("Carpeta padre"));
    location_label->setBuddy(m_location_input);
    location_row->addWidget(m_location_input);
    m_btn_browse = new QPushButton(QStringLiteral("Explorar..."), this);
    m_btn_browse->setObjectName(QStringLiteral("Browse"));
    m_btn_browse->setAccessibleName(QStringLiteral("Explorar"));
    location_row->addWidget(m_btn_browse);
    layout->addLayout(location_row);

    m_error_label = new QLabel(this);
    m_error_label->setObjectName(QStringLiteral("Error"));
    m_error_label->setWordWrap(true);
    // The label stays hidden until refuse() shows it.
    m_error_label->hide();
    layout->addWidget(m_error_label);

    layout->addStretch();

    auto *button_row = new QHBoxLayout;
    button_row->addStretch();
    m_btn_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    m_btn_cancel->setObjectName(QStringLiteral("Cancel"));
    m_btn_cancel->setAccessibleName(QStringLiteral("Cancelar"));
    button_row->addWidget(m_btn_cancel);
    m_btn_create = new QPushButton(QStringLiteral("Crear Bóveda"), this);
    m_btn_create->setAccessibleName(QStringLiteral("Crear Bóveda"));
    // Return in either field creates the vault rather than opening the chooser.
    m_btn_create->setDefault(true);
    button_row->addWidget(m_btn_create);
    layout->addLayout(button_row);

    connect(m_btn_browse, &QPushButton::clicked, this, &CreateVaultDialog::browse_location);
    connect(m_btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btn_create, &QPushButton::clicked, this, &CreateVaultDialog::create_vault);
}

void CreateVaultDialog::browse_location()
{
    // Uses whatever chooser set_directory_chooser installed (Qt's by default), starting from the
    // folder currently typed in the field.
    const QString folder
        = m_choose_directory(this, QStringLiteral("Seleccionar Carpeta Padre"), m_location_input->text());
    // An empty answer means the user cancelled, so the typed folder is kept.
    if (!folder.isEmpty())
        m_location_input->setText(folder);
}

void CreateVaultDialog::create_vault()
{
    // A message left from an earlier attempt is hidden each time the form is tried again.
    m_error_label->hide();
    const QString name = m_name_input->text().trimmed();
    const QString location = m_location_input->text().trimmed();
    // An empty or all-blank name does nothing: no message is shown and the dialog stays open.
    if (name.isEmpty())
        return;
    // The vault is one new folder; a path would silently nest it deeper.
    if (name.contains(QLatin1Char('/'))) {
        refuse(QStringLiteral("El nombre no puede contener '/'."));
        return;
    }

    // For example, location "/home/u/Documentos" and name "Mis Notas" give "/home/u/Documentos/Mis
    // Notas".
    const QString folder = QDir(location).filePath(name);
    const QFileInfo info(folder);
    // A file at that path is refused. An existing folder passes and is taken as the vault as it
    // is, because creation below is skipped.
    if (info.exists() && !info.isDir()) {
        refuse(QStringLiteral("Ya existe un archivo con ese nombre."));
        return;
    }
    if (!info.exists()) {
        // On failure the reason goes only to the log. The dialog stays open and m_vault_path stays
        // unset.
        if (const std::optional<QString> error = make_folders(folder)) {
            log_line(QStringLiteral("Error creating directory: %1").arg(*error));
            return;
        }
    }
    // The path is set before accept() so that a caller reading vault_path() after exec() finds it.
    m_vault_path = folder;
    accept();
}

void CreateVaultDialog::refuse(const QString &reason)
{
    m_error_label->setText(reason);
    m_error_label->show();
}
