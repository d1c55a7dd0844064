#pragma once

#include <QObject>
#include <QTextObjectInterface>

// Sizes and draws the note's image objects for NoteLayout: the picture the
// document holds as a resource under the format's name (the editor puts the
// pixmap there, already at its display size), never wider than the text.
class ImageObjectHandler : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;
};
