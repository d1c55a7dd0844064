/*
 * Lists the notes whose unsaved edits survived and asks whether to recover or discard them. Each
 * choice button stores its Choice in m_choice and accepts; ask turns any other way of closing into
 * Later.
 */
#include "dialogs/recovery_dialog.h"

RecoveryDialog::RecoveryDialog(const QStringList &notes, QWidget *parent)
    : ModernDialog(QStringLiteral("Recuperar cambios no guardados"),
                   QStringLiteral("Estas notas tenían cambios que no llegaron a guardarse:\n%1\n\n"
                                  "«Recuperar» los abre sin guardar, para que decidas; «Descartar» los borra.")
                       .arg(listing(notes)),
                   parent)
{
    add_choice_button(QStringLiteral("Descartar"), ButtonRole::Danger, m_choice, Choice::Discard);
    add_choice_button(QStringLiteral("Recuperar"), ButtonRole::Primary, m_choice, Choice::Recover);
}

RecoveryDialog::Choice RecoveryDialog::ask(QWidget *parent, const QStringList &notes)
{
    return run_modal(new RecoveryDialog(notes, parent),
                     [](RecoveryDialog &dialog, bool accepted) { return accepted ? dialog.m_choice : Choice::Later; });
}

QString RecoveryDialog::listing(const QStringList &notes, int shown)
{
    QStringList lines;
    // With 10 notes and shown 8, eight bullet lines are kept and a ninth line reads "y 2 más".
    // With 8 notes or fewer, no extra line is added.
    for (qsizetype i = 0; i < notes.size() && i < shown; ++i)
        lines << QStringLiteral("• ") + notes.at(i);
    if (notes.size() > shown)
        lines << QStringLiteral("y %1 más").arg(notes.size() - shown);
    return lines.join(QLatin1Char('\n'));
}
