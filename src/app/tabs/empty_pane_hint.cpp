/*
 * Places the hint as a label on the editor's viewport and keeps it covering that viewport by
 * following the viewport's resize events.
 */
#include "tabs/empty_pane_hint.h"

#include <QAbstractScrollArea>
#include <QEvent>

EmptyPaneHint::EmptyPaneHint(QAbstractScrollArea &editor)
    : QLabel(hint_text(), editor.viewport())
{
    setObjectName(QStringLiteral("EmptyPaneHint"));
    setAccessibleName(hint_text());
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setStyleSheet(QStringLiteral("QLabel { color: gray; background: transparent; font-size: 16px; }"));
    // Only words: clicks and the wheel reach the editor beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(editor.viewport()->rect());
    editor.viewport()->installEventFilter(this);
}

bool EmptyPaneHint::eventFilter(QObject *watched, QEvent *event)
{
    // The parent is the viewport the label was made on, so only its resizes move the label; the
    // event still goes on to the viewport.
    if (event->type() == QEvent::Resize && watched == parent())
        setGeometry(static_cast<QWidget *>(watched)->rect());
    return QLabel::eventFilter(watched, event);
}
