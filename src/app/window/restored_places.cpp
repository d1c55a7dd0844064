#include "window/restored_places.h"

#include "editor/note_editor.h"
#include "editor/view_place.h"
#include "tabs/editor_area.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

RestoredPlaces::RestoredPlaces(QObject *parent)
    : QObject(parent)
{
}

void RestoredPlaces::add(EditorArea &pane, const QString &note_id, int top_block)
{
    if (top_block <= 0)
        return; // a note opens at its top anyway
    EditorArea *area = &pane;
    m_places.insert(area, Place{note_id, top_block});
    area->installEventFilter(this);
    connect(area, &EditorArea::note_loaded, this, [this, area] { put_back(area); });
    connect(area, &QObject::destroyed, this, [this](QObject *gone) { forget(gone); });
}

std::optional<int> RestoredPlaces::waiting(const EditorArea &pane) const
{
    const auto found = m_places.constFind(&pane);
    if (found == m_places.cend() || pane.current_note_id() != found->note_id)
        return std::nullopt;
    return found->top_block;
}

bool RestoredPlaces::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && m_places.contains(watched)) {
        // Once shown, the pane is given its size in the same pass: the place
        // is put back after it.
        const QPointer<EditorArea> pane = qobject_cast<EditorArea *>(watched);
        QTimer::singleShot(0, this, [this, pane] {
            if (pane)
                put_back(pane);
        });
    }
    return QObject::eventFilter(watched, event);
}

void RestoredPlaces::put_back(EditorArea *pane)
{
    const auto found = m_places.constFind(pane);
    if (found == m_places.cend())
        return;
    // The tab went on to another note: the place was that of the note before.
    if (pane->current_note_id() != found->note_id) {
        forget(pane);
        return;
    }
    if (pane->is_loading() || !pane->isVisible())
        return;
    const int top_block = found->top_block;
    forget(pane);
    ViewPlace::show_at_top(*pane->text_editor(), top_block);
}

void RestoredPlaces::forget(QObject *pane)
{
    if (!m_places.remove(pane))
        return;
    // Only `this` connected to the pane, and only for its place.
    disconnect(pane, nullptr, this, nullptr);
    pane->removeEventFilter(this);
}
