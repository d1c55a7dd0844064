#pragma once

#include "dialogs/modern_dialog.h"

// A notice with one button, "Aceptar", that closes it: results and other
// news the user only has to acknowledge.
class ModernInfo : public ModernDialog
{
    Q_OBJECT

public:
    ModernInfo(const QString &title, const QString &message, QWidget *parent = nullptr);

    // Shows the notice modally and returns when it closes.
    static void show(QWidget *parent, const QString &title, const QString &message);
    using ModernDialog::show;

protected:
    // For notices that differ only in their one button.
    ModernInfo(const QString &title, const QString &message, const QString &button_text, ButtonRole role,
               QWidget *parent);
};
