#pragma once

#include <QObject>

#include <functional>
#include <vector>

// Loads the heavy components (Markdown converter, source lexer, image
// plugins, PDF engine) and compiles the editor's patterns on a worker while
// the splash stays responsive. The worker touches no widget: its reports
// reach the window's thread as this object's signals, in order, and stop
// when the object is destroyed.
class WarmupWorker : public QObject
{
    Q_OBJECT

public:
    using Step = std::function<void()>;

    explicit WarmupWorker(QObject *parent = nullptr);

    // Replaces the component loaders (tests use this to make a step fail).
    void set_component_loaders(std::vector<Step> loaders) { m_loaders = std::move(loaders); }

    // Starts the warm-up; finished_warmup() comes once, last, even when a
    // step fails.
    void start();

Q_SIGNALS:
    void progress(int percent);
    void status(const QString &text);
    void finished_warmup();

private:
    std::vector<Step> m_loaders;
};
