#pragma once

#include "dialogs/modern_dialog.h"

class QLineEdit;

// Asks for one line of text, e.g. the name of a new note or folder.
class ModernInput : public ModernDialog
{
    Q_OBJECT

public:
    ModernInput(const QString &title, const QString &label, const QString &initial = QString(),
                QWidget *parent = nullptr);

    // The field's text exactly as typed (not trimmed) and true when accepted;
    // an empty text and false otherwise.
    static TextAnswer get_text(QWidget *parent, const QString &title, const QString &label,
                               const QString &initial = QString());

    QLineEdit *input() const { return m_input; }

private:
    QLineEdit *m_input = nullptr;
};
