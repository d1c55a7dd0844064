#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QThreadPool;

// The pictures all editors share, and the background loads that fill it.
// GUI thread only; the loads themselves run on a private pool.
class ImageCache : public QObject
{
    Q_OBJECT

public:
    using Callback = std::function<void(const QString &key, const QImage &image)>;

    static ImageCache &instance();

    static constexpr int max_cached_images = 100;
    static constexpr int max_loader_threads = 4;

    // Pictures wider than this many pixels are reduced to it on loading.
    static constexpr int max_image_width = 1200;

    static QImage process_image(const QImage &image);

    // What an editor shows while a picture loads; one per theme name, kept
    // for the life of the program.
    static QImage placeholder(const QString &theme);

    // The loaders' own pool, so a burst of pictures cannot starve the tasks
    // that use Qt's global pool.
    static QThreadPool *thread_pool();

    bool contains(const QString &key) const;
    // A null image for an absent key as for a picture that failed to load;
    // contains() tells them apart.
    QImage image(const QString &key) const;
    // Storing a key again lists it again in the order; reading never
    // refreshes it.
    void cache_image(const QString &key, const QImage &image);
    // Loads under way keep running and their results are still cached.
    void clear();

    bool is_loading(const QString &key) const;

    // Starts a background load of `key` unless one is already running, and in
    // both cases calls `callback(key, image)` on the GUI thread when the
    // picture arrives, provided `receiver` still exists then (a null receiver
    // asks for no call). The result is cached whether or not anyone is left
    // to receive it.
    void request(const QString &key, const QString &root_path, QObject *receiver, Callback callback);

    const QStringList &order() const;
    int size() const;

    // How many loads request() has started since the program began.
    int loads_started() const;

    // Processes events until no load is running; for tests and benchmarks.
    bool wait_for_idle(int timeout_ms = 10000);

Q_SIGNALS:
    // After a load's result is cached and its callbacks have run.
    void image_loaded(const QString &key);

private:
    ImageCache() = default;

    struct Waiter
    {
        QPointer<QObject> receiver;
        Callback callback;
    };

    void on_loaded(const QString &key, const QImage &image);

    QHash<QString, QImage> m_cache;
    QStringList m_order;
    QSet<QString> m_loading;
    QHash<QString, QList<Waiter>> m_waiters;
    int m_loads_started = 0;
};
