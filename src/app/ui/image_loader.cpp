#include "ui/image_loader.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <stdexcept>
#include <string>

namespace {

QImage decode(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error(std::string("cannot decode ") + format + ": " + reader.errorString().toStdString());
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

void ImageLoader::warm_up()
{
    QImage pixel(2, 2, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    decode(encode(pixel, "PNG"), "PNG");
    decode(encode(pixel, "JPEG"), "JPEG");
    decode(QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\">"
                             "<rect width=\"2\" height=\"2\" fill=\"#fff\"/></svg>"),
           "SVG");
}
