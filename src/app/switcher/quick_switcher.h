#pragma once

#include "switcher/switcher_ranking.h"

#include <QFrame>

class QLineEdit;
class QListWidget;

// The quick switcher (Ctrl+O): a small box over the editor with a field
// and the notes that match what is typed (SwitcherRanking). Enter opens the
// chosen note in the current tab, Ctrl+Enter in a new one; Escape closes.
class QuickSwitcher : public QFrame
{
    Q_OBJECT

public:
    static constexpr int shown_notes = 50;

    explicit QuickSwitcher(QWidget *parent);

    // Shows the box over its parent with an empty field: the recent notes
    // (latest first), then the rest.
    void open(QList<SwitcherRanking::Note> notes, QStringList recent);
    QLineEdit *field() const { return m_field; }
    QListWidget *list() const { return m_list; }

Q_SIGNALS:
    void chosen(const QString &note_id, bool new_tab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void choose(bool new_tab);

    QLineEdit *m_field = nullptr;
    QListWidget *m_list = nullptr;
    QList<SwitcherRanking::Note> m_notes;
    QStringList m_recent;
};
