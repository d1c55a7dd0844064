#pragma once

#include "dialogs/modern_dialog.h"

#include <QStringList>

class QListWidget;

// Asks the user to pick one entry of a list, e.g. an export format.
class ModernSelection : public ModernDialog
{
    Q_OBJECT

public:
    // A `current` row outside the list leaves no row current.
    ModernSelection(const QString &title, const QString &label, const QStringList &items, int current = 0,
                    QWidget *parent = nullptr);

    // The current row's text and true when accepted with a row current
    // (a double-click accepts at once); an empty text and false otherwise.
    static TextAnswer get_item(QWidget *parent, const QString &title, const QString &label, const QStringList &items,
                               int current = 0);

    QListWidget *list_widget() const { return m_list_widget; }

private:
    QListWidget *m_list_widget = nullptr;
};
