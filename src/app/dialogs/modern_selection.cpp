/*
 * Shows a list of entries above "Cancelar" and "Seleccionar". get_item runs the dialog modally and
 * reads the current row's text once the dialog is accepted, either by the button or by a
 * double-click.
 */
#include "dialogs/modern_selection.h"

#include "theme/style.h"

#include <QListWidget>

ModernSelection::ModernSelection(const QString &title, const QString &label, const QStringList &items, int current,
                                 QWidget *parent)
    : ModernDialog(title, label, parent)
{
    m_list_widget = new QListWidget(container());
    m_list_widget->setAccessibleName(QStringLiteral("Opciones"));
    m_list_widget->setStyleSheet(list_style(current_theme()));
    m_list_widget->addItems(items);
    // Only an index inside the list is used. With three items, 2 selects the last row, while 3 or
    // -1 leaves no row current.
    if (current >= 0 && current < m_list_widget->count()) {
        m_list_widget->setCurrentRow(current);
    } else {
        // Setting "no row" through the view keeps it from making the first
        // row current when it takes the focus.
        m_list_widget->setCurrentIndex(QModelIndex());
    }
    add_content(m_list_widget);

    add_button(QStringLiteral("Cancelar"), ButtonRole::Normal);
    add_button(QStringLiteral("Seleccionar"), ButtonRole::Primary);
    connect(m_list_widget, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

TextAnswer ModernSelection::get_item(QWidget *parent, const QString &title, const QString &label,
                                     const QStringList &items, int current)
{
    return run_modal(new ModernSelection(title, label, items, current, parent),
                     [](ModernSelection &dialog, bool accepted) {
                         // currentItem is null when no row was ever made current, for example when
                         // "Seleccionar" is clicked after an out-of-range `current`. That case
                         // answers like a rejection.
                         const QListWidgetItem *item = dialog.list_widget()->currentItem();
                         return accepted && item ? TextAnswer{item->text(), true} : TextAnswer{};
                     });
}
