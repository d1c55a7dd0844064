#include "editor/image_cache.h"

#include "base/background.h"
#include "editor/image_loader.h"

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFont>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>

namespace {

QImage make_placeholder(const QString &theme)
{
    const bool dark = theme == QLatin1String("Dark");
    QImage image(600, 100, QImage::Format_ARGB32);
    image.fill(dark ? QColor(0x27, 0x27, 0x2a) : QColor(0xf4, 0xf4, 0xf5));

    QPainter painter(&image);
    painter.setPen(dark ? QColor(0x71, 0x71, 0x7a) : QColor(0xa1, 0xa1, 0xaa));
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Cargando imagen..."));
    return image;
}

} // namespace

ImageCache &ImageCache::instance()
{
    static ImageCache cache;
    return cache;
}

QImage ImageCache::process_image(const QImage &image)
{
    if (image.width() <= max_image_width)
        return image;
    return image.scaledToWidth(max_image_width, Qt::SmoothTransformation);
}

QImage ImageCache::placeholder(const QString &theme)
{
    static QHash<QString, QImage> placeholders;
    auto found = placeholders.constFind(theme);
    if (found == placeholders.constEnd())
        found = placeholders.insert(theme, make_placeholder(theme));
    return *found;
}

QThreadPool *ImageCache::thread_pool()
{
    // Pictures are read and scaled when the processors have nothing else to
    // do: on a machine with few cores they would otherwise take turns with
    // the window's own thread while a note is laid out.
    static QThreadPool &pool = Background::make_pool(max_loader_threads, QThread::IdlePriority);
    return &pool;
}

bool ImageCache::contains(const QString &key) const
{
    return m_cache.contains(key);
}

QImage ImageCache::image(const QString &key) const
{
    return m_cache.value(key);
}

void ImageCache::cache_image(const QString &key, const QImage &image)
{
    // A key stored twice is listed twice, so evicting its first listing can
    // drop a picture stored again since; the order list may name keys that
    // are already gone.
    while (m_cache.size() >= max_cached_images && !m_order.isEmpty())
        m_cache.remove(m_order.takeFirst());
    m_cache.insert(key, image);
    m_order.append(key);
}

void ImageCache::clear()
{
    m_cache.clear();
    m_order.clear();
}

bool ImageCache::is_loading(const QString &key) const
{
    return m_loading.contains(key);
}

void ImageCache::request(const QString &key, const QString &root_path, QObject *receiver, Callback callback)
{
    if (receiver && callback)
        m_waiters[key].append({receiver, std::move(callback)});
    if (m_loading.contains(key))
        return;

    m_loading.insert(key);
    ++m_loads_started;
    // Answered with the key it was asked for, not the file the picture was
    // found as.
    Background::run(
        *thread_pool(), this,
        [key, root_path] { return ImageLoader::find_and_decode(key, &ImageCache::process_image, root_path); },
        [key](ImageCache &cache, const QImage &image) { cache.on_loaded(key, image); });
}

void ImageCache::on_loaded(const QString &key, const QImage &image)
{
    m_loading.remove(key);
    cache_image(key, image);
    // Taken out first: a callback may ask for the key again and must then
    // wait for that new load, not be answered from this list.
    const QList<Waiter> waiters = m_waiters.take(key);
    for (const Waiter &waiter : waiters) {
        if (waiter.receiver)
            waiter.callback(key, image);
    }
    Q_EMIT image_loaded(key);
}

const QStringList &ImageCache::order() const
{
    return m_order;
}

int ImageCache::size() const
{
    return int(m_cache.size());
}

int ImageCache::loads_started() const
{
    return m_loads_started;
}

bool ImageCache::wait_for_idle(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!m_loading.isEmpty() && !deadline.hasExpired()) {
        QEventLoop loop;
        connect(this, &ImageCache::image_loaded, &loop, &QEventLoop::quit);
        if (!deadline.isForever())
            QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_loading.isEmpty();
}
