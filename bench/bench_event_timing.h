#pragma once

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>

// The application object of the benchmarks that watch the window answer:
// while `recording` is set it remembers the longest event handled at the top
// level (nested events are part of the one that started them) and, with
// `print_over_ms` above zero, prints every such event that takes longer.
class EventTimingApp : public QApplication
{
public:
    using QApplication::QApplication;
    bool recording = false;
    double print_over_ms = 0;
    double longest_ms = 0;
    int longest_type = 0;
    QByteArray longest_receiver;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recording || m_depth > 0) {
            ++m_depth;
            const bool result = QApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        const int type = event->type();
        const QByteArray name = receiver->metaObject()->className();
        QElapsedTimer clock;
        clock.start();
        ++m_depth;
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (ms > longest_ms) {
            longest_ms = ms;
            longest_type = type;
            longest_receiver = name;
        }
        if (print_over_ms > 0 && ms > print_over_ms)
            std::printf("    event %d to %s: %.1f ms\n", type, name.constData(), ms);
        return result;
    }

private:
    int m_depth = 0;
};

inline const char *verdict(bool ok)
{
    return ok ? "ok" : "OVER BUDGET";
}
