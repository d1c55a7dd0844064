#pragma once

#include "dialogs/modern_dialog.h"

#include <QStringList>

// Asked when the user leaves a vault (quitting, opening another) and some
// edits could not be saved: lists each such note with the reason. Staying is
// the default answer, and the one Escape or closing the dialog gives.
class UnsavedChangesDialog : public ModernDialog
{
    Q_OBJECT

public:
    // `notes`: "{título}: {motivo}", one per note.
    explicit UnsavedChangesDialog(const QStringList &notes, QWidget *parent = nullptr);

    // True when the user chose "Descartar cambios".
    static bool ask_discard(QWidget *parent, const QStringList &notes);
};
