#pragma once

#include <QThread>

#include <functional>
#include <vector>

// Loads the heavy components (Markdown converter, source lexer, image
// plugins, PDF engine) and compiles the editor's patterns on its own thread
// while the splash stays responsive. Touches no widget: it only reports
// through its signals, which reach the GUI thread queued.
class WarmupWorker : public QThread
{
    Q_OBJECT

public:
    using Step = std::function<void()>;

    explicit WarmupWorker(QObject *parent = nullptr);

    // Replaces the component loaders (tests use this to make a step fail).
    void set_component_loaders(std::vector<Step> loaders) { m_loaders = std::move(loaders); }

Q_SIGNALS:
    void progress(int percent);
    void status(const QString &text);
    void finished_warmup();

protected:
    void run() override;

private:
    std::vector<Step> m_loaders;
};
