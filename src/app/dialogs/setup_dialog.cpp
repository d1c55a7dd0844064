/*
 * Builds the fixed-size first-run window: a header with the logo and titles, three choice buttons,
 * and a small label at the bottom. Each button runs one slot. A slot that completes stores a
 * folder or draft_marker in m_selected_vault_path and only then accepts, so a dialog accepted
 * through these slots always has the path set. The directory chooser is shared with the nested
 * vault-creation dialog.
 */
#include "dialogs/setup_dialog.h"

#include "base/asset_paths.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These rules apply to the whole window; the #Title and #Subtitle selectors match the labels given
// those object names below.
const char *const dialog_style = R"(QDialog {
    background-color: #2b2b2b;
    color: #ffffff;
}
QPushButton {
    background-color: #3d3d3d;
    border: 1px solid #555;
    border-radius: 8px;
    color: white;
    padding: 15px;
    font-size: 16px;
    text-align: left;
}
QPushButton:hover {
    background-color: #4d4d4d;
    border-color: #777;
}
QPushButton:pressed {
    background-color: #222;
}
QLabel {
    color: #ddd;
}
QLabel#Title {
    font-size: 24px;
    font-weight: bold;
    color: #fff;
}
QLabel#Subtitle {
    font-size: 14px;
    color: #aaa;
    margin-bottom: 20px;
}
)";

} // namespace

SetupDialog::SetupDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bienvenido a Nodra"));
    // The header spacing noted below depends on this fixed size.
    setFixedSize(600, 400);
    setStyleSheet(QLatin1String(dialog_style));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(20);
    layout->setContentsMargins(40, 40, 40, 40);

    auto *header = new QHBoxLayout;
    auto *logo = new QLabel(this);
    const QPixmap pixmap(asset_path(QStringLiteral("logo.png")));
    // A missing or unreadable logo leaves the label empty, and the header still lays out both
    // titles beside it.
    if (!pixmap.isNull())
        logo->setPixmap(pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    header->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4); // not the 20 it would take from the outer column
    auto *title = new QLabel(QStringLiteral("Bienvenido a Nodra"), this);
    title->setObjectName(QStringLiteral("Title"));
    titles->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Tu base de conocimiento inteligente."), this);
    subtitle->setObjectName(QStringLiteral("Subtitle"));
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch();
    // No extra space under the header: at 600 x 400 the three tall buttons
    // leave the header just enough height for the logo and both titles, and
    // the subtitle's bottom margin already sets it apart.
    layout->addLayout(header);

    // The accessible names leave out the symbols, which screen readers would
    // spell out.
    auto add_choice = [this, layout](const QString &symbol, const QString &text, void (SetupDialog::*slot)()) {
        auto *button = new QPushButton(symbol + QStringLiteral("  ") + text, this);
        button->setAccessibleName(text);
        button->setCursor(Qt::PointingHandCursor);
        // Each button calls its slot on this dialog, and the slot decides whether the dialog is
        // accepted.
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
    };
    add_choice(QStringLiteral("✨"), QStringLiteral("Crear Nueva Bóveda"), &SetupDialog::create_new_vault);
    add_choice(QStringLiteral("📂"), QStringLiteral("Abrir Bóveda Existente"), &SetupDialog::open_existing_vault);
    add_choice(QStringLiteral("📝"), QStringLiteral("Empezar sin Guardar (Borrador)"), &SetupDialog::start_draft_mode);

    // The stretch pushes the last label to the bottom and keeps the buttons packed under the
    // header.
    layout->addStretch();

    auto *version = new QLabel(QStringLiteral("v1.0.7"), this);
    version->setAlignment(Qt::AlignRight);
    version->setStyleSheet(QStringLiteral("color: #666; font-size: 12px;"));
    layout->addWidget(version);
}

void SetupDialog::create_new_vault()
{
    CreateVaultDialog dialog(this);
    dialog.set_directory_chooser(m_choose_directory);
    // The nested dialog must be accepted and must also give a path. Otherwise the setup window
    // stays open for another choice.
    if (dialog.exec() == QDialog::Accepted && dialog.vault_path()) {
        m_selected_vault_path = dialog.vault_path();
        accept();
    }
}

void SetupDialog::open_existing_vault()
{
    // The chooser starts in default_vault_folder(), and any folder picked is taken as the vault
    // with no further check here.
    const QString folder
        = m_choose_directory(this, QStringLiteral("Abrir Bóveda (Seleccionar Carpeta)"), default_vault_folder());
    // An empty result means the chooser was cancelled, so nothing is recorded and the window stays
    // open.
    if (folder.isEmpty())
        return;
    m_selected_vault_path = folder;
    accept();
}

void SetupDialog::start_draft_mode()
{
    // No folder is asked for; the marker alone tells the caller to make a draft vault.
    m_selected_vault_path = draft_marker;
    accept();
}
