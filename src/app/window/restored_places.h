#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class EditorArea;

// The view places of the tabs a session brings back, each put back once its
// note is in whole (a place taken in a part of the text would be cut short)
// and its tab is on screen (a hidden tab's editor has no width of its own to
// lay lines out at). Until then the place waits here, and is the tab's
// place should the session be saved first.
class RestoredPlaces : public QObject
{
public:
    explicit RestoredPlaces(QObject *parent = nullptr);

    // `pane` shows `note_id`, just asked to load; `top_block` goes to the top of its view.
    void add(EditorArea &pane, const QString &note_id, int top_block);
    // The place still waiting for `pane`, while it shows the note it was kept for.
    std::optional<int> waiting(const EditorArea &pane) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Place
    {
        QString note_id;
        int top_block = 0;
    };

    void put_back(EditorArea *pane);
    void forget(QObject *pane);

    QHash<const QObject *, Place> m_places;
};
