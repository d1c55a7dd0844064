#pragma once

#include "dialogs/modern_dialog.h"

// A yes-or-no question; the no-button stands left of the yes-button.
class ModernConfirm : public ModernDialog
{
    Q_OBJECT

public:
    ModernConfirm(const QString &title, const QString &message, const QString &yes_text = QStringLiteral("Sí"),
                  const QString &no_text = QStringLiteral("Cancelar"), QWidget *parent = nullptr);

    // True when the user answers yes; false for no, Escape or closing.
    static bool show(QWidget *parent, const QString &title, const QString &message,
                     const QString &yes_text = QStringLiteral("Sí"),
                     const QString &no_text = QStringLiteral("Cancelar"));
    using ModernDialog::show;
};
