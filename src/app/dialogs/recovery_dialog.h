#pragma once

#include "dialogs/modern_dialog.h"

#include <QStringList>

// Offers the unsaved edits that a session which ended without saving them
// left behind. Escape or closing the dialog decides nothing: the copies stay
// for the next start.
class RecoveryDialog : public ModernDialog
{
    Q_OBJECT

public:
    enum class Choice { Later, Recover, Discard }; // Later first: a dialog gone with its window decides nothing

    // `notes`: the names shown, one per note.
    explicit RecoveryDialog(const QStringList &notes, QWidget *parent = nullptr);

    static Choice ask(QWidget *parent, const QStringList &notes);

    // "• Plan\n• Ideas/Lista": at most `shown` names, then how many more.
    static QString listing(const QStringList &notes, int shown = 8);

private:
    Choice m_choice = Choice::Later;
};
