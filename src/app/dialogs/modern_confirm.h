#pragma once

#include "dialogs/modern_dialog.h"

// A yes-or-no question; the no-button stands left of the yes-button. A
// dangerous yes (deleting) takes the danger role, and Return then answers no.
class ModernConfirm : public ModernDialog
{
    Q_OBJECT

public:
    ModernConfirm(const QString &title, const QString &message, const QString &yes_text = QStringLiteral("Sí"),
                  const QString &no_text = QStringLiteral("Cancelar"), QWidget *parent = nullptr,
                  ButtonRole yes_role = ButtonRole::Primary);

    // True when the user answers yes; false for no, Escape or closing.
    static bool show(QWidget *parent, const QString &title, const QString &message,
                     const QString &yes_text = QStringLiteral("Sí"),
                     const QString &no_text = QStringLiteral("Cancelar"), ButtonRole yes_role = ButtonRole::Primary);
    using ModernDialog::show;
};
