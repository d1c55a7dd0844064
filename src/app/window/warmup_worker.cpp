/*
 * Runs the component loaders and then the pattern warm-up as one task on the shared background
 * pool, sending status text and percentages back as this object's signals through
 * Background::deliver. start() copies the loader list into the task, so set_component_loaders only
 * takes effect when called before it. An exception stops the remaining steps and is logged, and
 * finished_warmup is delivered last either way.
 */
#include "window/warmup_worker.h"

#include "base/background.h"
#include "base/log_line.h"
#include "editor/image_loader.h"
#include "exporters/pdf_exporter.h"
#include "markdown/markdown_converter.h"
#include "markdown/markdown_patterns.h"
#include "markdown/source_lexer.h"

#include <QThread>

#include <exception>

WarmupWorker::WarmupWorker(QObject *parent)
    : QObject(parent)
    , m_loaders{&MarkdownConverter::warm_up, &SourceLexer::warm_up, &ImageLoader::warm_up, &PDFExporter::warm_up}
{
}

void WarmupWorker::start()
{
    const QPointer<WarmupWorker> self(this);
    // The init-capture copies m_loaders, so the running task never reads the member after start()
    // returns.
    Background::run(Background::shared_pool(), [self, loaders = m_loaders] {
        const auto status = [&](const QString &text) {
            Background::deliver(self, [text](WarmupWorker &worker) { Q_EMIT worker.status(text); });
        };
        const auto progress = [&](int percent) {
            Background::deliver(self, [percent](WarmupWorker &worker) { Q_EMIT worker.progress(percent); });
        };
        try {
            status(QStringLiteral("Cargando librerías gráficas..."));
            progress(10);
            for (const Step &load : loaders)
                load();
            progress(30);
            status(QStringLiteral("Iniciando motor de renderizado..."));
            progress(50);
            status(QStringLiteral("Optimizando editor..."));
            MarkdownPatterns::warm_up();
            progress(80);
            status(QStringLiteral("Listo."));
            progress(100);
            QThread::msleep(200);
        } catch (const std::exception &error) {
            log_line(QStringLiteral("Warmup Error: %1").arg(QString::fromUtf8(error.what())));
        } catch (...) {
            log_line(QStringLiteral("Warmup Error: unknown error"));
        }
        // Placed outside the try, so it follows a failed step just as it follows a completed run.
        Background::deliver(self, [](WarmupWorker &worker) { Q_EMIT worker.finished_warmup(); });
    });
}
