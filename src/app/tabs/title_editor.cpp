/*
 * A plain-text title field that keeps a fixed height fitted to its content and centres its text in
 * a column. Resize and show events recompute the side margins from the widget's width, and text or
 * block-count changes recompute the height. Return or Enter without Shift becomes return_pressed
 * instead of a new line, while Shift+Return still reaches the base editor.
 */
#include "tabs/title_editor.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>

#include <algorithm>

TitleEditor::TitleEditor(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setAccessibleName(QStringLiteral("Título de la nota"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TitleEditor::update_height);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &TitleEditor::update_height);
    update_height();
}

int TitleEditor::side_margin(int width)
{
    // A 1000-pixel field gets (1000 − 800) / 2 = 100 pixels on each side; at 800 or less the
    // margin falls back to 30, so the text never reaches the edges.
    return width > column_width ? (width - column_width) / 2 : narrow_margin;
}

void TitleEditor::update_height()
{
    // The plain-text layout counts lines, not pixels: one line of the font
    // is the least, and a wrapped title does not make the field taller.
    const qreal lines = document()->documentLayout()->documentSize().height();
    const qreal content = std::max(lines, qreal(fontMetrics().height()));
    const QMargins margins = contentsMargins();
    // setFixedHeight pins both the minimum and the maximum, so the layout can neither stretch nor
    // squeeze the field; the extra 10 pixels are added after the content and margins are summed.
    setFixedHeight(int(content + margins.top() + margins.bottom()) + 10);
}

void TitleEditor::update_margins()
{
    const int side = side_margin(width());
    setViewportMargins(side, 0, side, 0);
}

void TitleEditor::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        Q_EMIT return_pressed();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TitleEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // The margins depend on the new width, so they are set only after the base class has handled
    // the resize.
    update_margins();
    update_height();
}

void TitleEditor::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    update_margins();
    update_height();
}
