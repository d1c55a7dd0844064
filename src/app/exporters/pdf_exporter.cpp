#include "exporters/pdf_exporter.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <stdexcept>

void PdfExporter::warm_up()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QTextDocument document;
        document.setHtml(QStringLiteral("<h1>Nodra</h1><p>PDF</p>"));
        QPainter painter(&writer);
        document.drawContents(&painter);
    }
    if (!buffer.data().startsWith("%PDF"))
        throw std::runtime_error("the PDF writer produced no document");
}
