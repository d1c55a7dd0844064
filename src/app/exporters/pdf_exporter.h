#pragma once

// Renders a note to a paginated A4 PDF.
class PdfExporter
{
public:
    PdfExporter() = delete;

    // Paints a one-page document into an in-memory PDF, so fonts and the PDF
    // engine are loaded before the first export. Safe on a worker thread.
    static void warm_up();
};
