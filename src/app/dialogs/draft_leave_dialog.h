#pragma once

#include "dialogs/modern_dialog.h"

// Asked when the user leaves a draft that holds notes: they live in a
// temporary folder, out of reach once the draft is left. Escape or closing
// the dialog stays.
class DraftLeaveDialog : public ModernDialog
{
    Q_OBJECT

public:
    enum class Choice { Cancel, SaveAsVault, Discard }; // Cancel first: a dialog gone with its window leaves nothing

    explicit DraftLeaveDialog(QWidget *parent = nullptr);

    static Choice ask(QWidget *parent);

private:
    Choice m_choice = Choice::Cancel;
};
