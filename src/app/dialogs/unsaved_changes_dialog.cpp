/*
 * Builds the dialog that lists notes whose edits could not be saved and offers to discard them or
 * stay. `ask_discard` hands a new dialog to `run_modal` and passes the `accepted` flag through as
 * its answer.
 */
#include "dialogs/unsaved_changes_dialog.h"

#include "dialogs/recovery_dialog.h"

// The notes go into the message's %1 through `RecoveryDialog::listing`, so both dialogs write the
// list the same way.
UnsavedChangesDialog::UnsavedChangesDialog(const QStringList &notes, QWidget *parent)
    : ModernDialog(QStringLiteral("Cambios sin guardar"),
                   QStringLiteral("No se pudieron guardar los cambios de estas notas:\n%1\n\n"
                                  "«Cancelar» te deja donde estás, con los cambios; "
                                  "«Descartar cambios» sale sin ellos.")
                       .arg(RecoveryDialog::listing(notes)),
                   parent)
{
    add_button(QStringLiteral("Descartar cambios"), ButtonRole::Danger);
    add_button(QStringLiteral("Cancelar"), ButtonRole::Normal);
}

bool UnsavedChangesDialog::ask_discard(QWidget *parent, const QStringList &notes)
{
    // The lambda ignores the dialog and returns `accepted` unchanged.
    return run_modal(new UnsavedChangesDialog(notes, parent),
                     [](UnsavedChangesDialog &, bool accepted) { return accepted; });
}
