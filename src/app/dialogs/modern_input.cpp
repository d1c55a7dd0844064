/*
 * Asks for one line of text in a field placed above the buttons. get_text runs the dialog modally
 * and reads the field only when the dialog was accepted.
 */
#include "dialogs/modern_input.h"

#include "theme/style.h"

#include <QLineEdit>

ModernInput::ModernInput(const QString &title, const QString &label, const QString &initial, QWidget *parent)
    : ModernDialog(title, label, parent)
{
    m_input = new QLineEdit(initial, container());
    m_input->setAccessibleName(QStringLiteral("Texto"));
    m_input->setStyleSheet(input_style(current_theme()));
    add_content(m_input);

    add_button(QStringLiteral("Cancelar"), ButtonRole::Normal);
    add_button(QStringLiteral("Aceptar"), ButtonRole::Primary);
    // Return in the field accepts without a button click, so the typed text is read as if
    // "Aceptar" had been clicked.
    connect(m_input, &QLineEdit::returnPressed, this, &QDialog::accept);
    // The focus goes to the field so typing can start at once.
    m_input->setFocus();
}

TextAnswer ModernInput::get_text(QWidget *parent, const QString &title, const QString &label, const QString &initial)
{
    return run_modal(new ModernInput(title, label, initial, parent), [](ModernInput &dialog, bool accepted) {
        return accepted ? TextAnswer{dialog.input()->text(), true} : TextAnswer{};
    });
}
