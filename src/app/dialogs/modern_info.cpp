/*
 * Shows a notice closed by its single button. The short constructor passes "Aceptar" as a primary
 * button to the protected one, and show runs a heap-built notice modally and ignores the result.
 */
#include "dialogs/modern_info.h"

ModernInfo::ModernInfo(const QString &title, const QString &message, QWidget *parent)
    : ModernInfo(title, message, QStringLiteral("Aceptar"), ButtonRole::Primary, parent)
{
}

ModernInfo::ModernInfo(const QString &title, const QString &message, const QString &button_text, ButtonRole role,
                       QWidget *parent)
    : ModernDialog(title, message, parent)
{
    // There is no callback, so a primary or danger button accepts and any other role rejects;
    // either way the notice closes.
    add_button(button_text, role);
}

void ModernInfo::show(QWidget *parent, const QString &title, const QString &message)
{
    run_modal(new ModernInfo(title, message, parent), [](ModernInfo &, bool) {});
}
