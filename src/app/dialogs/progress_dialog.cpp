/*
 * Builds a window-modal progress dialog parented to `window`, shows it at once and returns it. The
 * caller then sets its value and closes it.
 */
#include "dialogs/progress_dialog.h"

#include <QProgressDialog>

QProgressDialog *show_progress_dialog(QWidget *window, const QString &title, const QString &accessible_name,
                                      const QString &label, int maximum, bool cancellable)
{
    auto *dialog = new QProgressDialog(label, QString(), 0, maximum, window);
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(accessible_name);
    dialog->setWindowModality(Qt::WindowModal);
    // It neither closes nor resets when the value reaches the maximum, so it stays up until the
    // command ends it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // A minimum duration of 0, together with show() below, puts the dialog on screen immediately
    // instead of after a delay.
    dialog->setMinimumDuration(0);
    if (cancellable)
        dialog->setCancelButtonText(QStringLiteral("Cancelar"));
    else
        dialog->setCancelButton(nullptr);
    dialog->setValue(0);
    dialog->show();
    return dialog;
}
