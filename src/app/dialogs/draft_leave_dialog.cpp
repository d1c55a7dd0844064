/*
 * Builds a three-button question about a draft being left: Descartar on the left, Cancelar in the
 * middle, Guardar como bóveda on the right. ask maps the way the dialog closed to a Choice.
 */
#include "dialogs/draft_leave_dialog.h"

DraftLeaveDialog::DraftLeaveDialog(QWidget *parent)
    : ModernDialog(QStringLiteral("¿Guardar el borrador como bóveda?"),
                   QStringLiteral("Las notas del borrador están en una carpeta temporal: si lo dejas sin "
                                  "guardarlo, no volverás a verlas en Nodra."),
                   parent)
{
    // Because a Danger button is present, the Normal Cancelar added next becomes the default and
    // takes focus, so Return stays in the draft.
    add_choice_button(QStringLiteral("Descartar"), ButtonRole::Danger, m_choice, Choice::Discard);
    add_button(QStringLiteral("Cancelar"), ButtonRole::Normal);
    add_choice_button(QStringLiteral("Guardar como bóveda"), ButtonRole::Primary, m_choice, Choice::SaveAsVault);
}

DraftLeaveDialog::Choice DraftLeaveDialog::ask(QWidget *parent)
{
    return run_modal(new DraftLeaveDialog(parent), [](DraftLeaveDialog &dialog, bool accepted) {
        // m_choice is read only when the dialog was accepted. Escape or closing gives Cancel
        // whatever the field holds.
        return accepted ? dialog.m_choice : Choice::Cancel;
    });
}
