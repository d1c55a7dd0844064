/*
 * Builds a yes-or-no dialog from two role buttons. show runs it modally and returns whether it was
 * accepted.
 */
#include "dialogs/modern_confirm.h"

ModernConfirm::ModernConfirm(const QString &title, const QString &message, const QString &yes_text,
                             const QString &no_text, QWidget *parent, ButtonRole yes_role)
    : ModernDialog(title, message, parent)
{
    // The no button is added first so it stands on the left. With a Danger yes,
    // choose_default_button makes this one the default and gives it focus.
    add_button(no_text, ButtonRole::Normal);
    add_button(yes_text, yes_role);
}

bool ModernConfirm::show(QWidget *parent, const QString &title, const QString &message, const QString &yes_text,
                         const QString &no_text, ButtonRole yes_role)
{
    return run_modal(new ModernConfirm(title, message, yes_text, no_text, parent, yes_role),
                     [](ModernConfirm &, bool accepted) { return accepted; });
}
