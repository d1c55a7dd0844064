/*
 * Sizes and paints inline images from the document's image resource named by each format. A
 * picture's size is taken from its pixmap, or from the format's width and height when they are
 * set, and is then narrowed to the page width.
 */
#include "editor/image_object_handler.h"

#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>

namespace {

QPixmap picture(QTextDocument *document, const QTextFormat &format)
{
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    // A resource that is neither a pixmap nor an image, including an absent one, gives a null
    // pixmap.
    if (resource.userType() == QMetaType::QPixmap)
        return resource.value<QPixmap>();
    if (resource.userType() == QMetaType::QImage)
        return QPixmap::fromImage(resource.value<QImage>());
    return QPixmap();
}

} // namespace

QSizeF ImageObjectHandler::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QTextImageFormat image = format.toImageFormat();
    const QPixmap pixmap = picture(document, format);
    // Sizes are in device-independent pixels: a 200×100 pixmap at ratio 2 measures 100×50.
    QSizeF size = pixmap.isNull() ? QSizeF() : QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const bool has_width = image.hasProperty(QTextFormat::ImageWidth);
    const bool has_height = image.hasProperty(QTextFormat::ImageHeight);
    // One given side scales the other to keep the picture's proportions, so width 300 on a 600×200
    // picture gives 300×100.
    if (has_width && has_height)
        size = QSizeF(image.width(), image.height());
    else if (has_width && size.width() > 0)
        size = QSizeF(image.width(), size.height() * image.width() / size.width());
    else if (has_height && size.height() > 0)
        size = QSizeF(size.width() * image.height() / size.height(), image.height());
    const qreal text_width = document->pageSize().width();
    // An 800×400 picture on a 600-wide page becomes 600×300; a page width of zero sets no limit.
    if (text_width > 0 && size.width() > text_width)
        size = QSizeF(text_width, size.height() * text_width / size.width());
    return size;
}

void ImageObjectHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int,
                                    const QTextFormat &format)
{
    const QPixmap pixmap = picture(document, format);
    // The whole pixmap is scaled into the laid-out rectangle, and nothing is drawn while no
    // picture is available.
    if (!pixmap.isNull())
        painter->drawPixmap(rect, pixmap, QRectF(pixmap.rect()));
}
