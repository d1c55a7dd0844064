#include "window/warmup_worker.h"

#include "base/log_line.h"
#include "editor/image_loader.h"
#include "exporters/pdf_exporter.h"
#include "markdown/markdown_converter.h"
#include "markdown/markdown_patterns.h"
#include "markdown/source_lexer.h"

#include <exception>

WarmupWorker::WarmupWorker(QObject *parent)
    : QThread(parent)
    , m_loaders{&MarkdownConverter::warm_up, &SourceLexer::warm_up, &ImageLoader::warm_up, &PDFExporter::warm_up}
{
}

void WarmupWorker::run()
{
    try {
        Q_EMIT status(QStringLiteral("Cargando librerías gráficas..."));
        Q_EMIT progress(10);
        for (const Step &load : m_loaders)
            load();
        Q_EMIT progress(30);
        Q_EMIT status(QStringLiteral("Iniciando motor de renderizado..."));
        Q_EMIT progress(50);
        Q_EMIT status(QStringLiteral("Optimizando editor..."));
        MarkdownPatterns::warm_up();
        Q_EMIT progress(80);
        Q_EMIT status(QStringLiteral("Listo."));
        Q_EMIT progress(100);
        QThread::msleep(200);
    } catch (const std::exception &error) {
        log_line(QStringLiteral("Warmup Error: %1").arg(QString::fromUtf8(error.what())));
    } catch (...) {
        log_line(QStringLiteral("Warmup Error: unknown error"));
    }
    Q_EMIT finished_warmup();
}
