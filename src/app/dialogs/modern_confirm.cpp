#include "dialogs/modern_confirm.h"

ModernConfirm::ModernConfirm(const QString &title, const QString &message, const QString &yes_text,
                             const QString &no_text, QWidget *parent)
    : ModernDialog(title, message, parent)
{
    add_button(no_text, ButtonRole::Normal);
    add_button(yes_text, ButtonRole::Primary);
}

bool ModernConfirm::show(QWidget *parent, const QString &title, const QString &message, const QString &yes_text,
                         const QString &no_text)
{
    return run_modal(new ModernConfirm(title, message, yes_text, no_text, parent),
                     [](ModernConfirm &, bool accepted) { return accepted; });
}
