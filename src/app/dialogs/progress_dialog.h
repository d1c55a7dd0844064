#pragma once

#include <QString>

class QProgressDialog;
class QWidget;

// The window-modal progress dialog of the long commands (exports, backups),
// shown at once and left open until the command closes it. With
// `cancellable` it has a "Cancelar" button; `maximum` 0 makes it a busy bar.
QProgressDialog *show_progress_dialog(QWidget *window, const QString &title, const QString &accessible_name,
                                      const QString &label, int maximum, bool cancellable);
