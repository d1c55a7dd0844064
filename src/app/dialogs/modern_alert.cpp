/*
 * Builds an error notice on ModernInfo with a Danger-styled Cerrar button. show runs it modally
 * and ignores how it closed.
 */
#include "dialogs/modern_alert.h"

ModernAlert::ModernAlert(const QString &title, const QString &message, QWidget *parent)
    : ModernInfo(title, message, QStringLiteral("Cerrar"), ButtonRole::Danger, parent)
{
}

void ModernAlert::show(QWidget *parent, const QString &title, const QString &message)
{
    run_modal(new ModernAlert(title, message, parent), [](ModernAlert &, bool) {});
}
