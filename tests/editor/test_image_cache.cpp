/*
 * Tests the ImageCache singleton and ImageLoader against pictures written into a temporary vault.
 * It covers the order in which find_and_decode searches folders for a path that is missing, and
 * that the processor only sees decoded pictures. It also covers loads running on a private
 * four-thread pool and answering on the requesting thread, reduction to 1200 pixels wide, eviction
 * by order of storing beyond 100 keys, and themed placeholders. The last tests cover how shared
 * requests, destroyed receivers and clear interact with a load under way. init and cleanup empty
 * the shared cache, and CoutCapture collects the debug lines that the lookups print.
 */
#include "editor/image_cache.h"
#include "editor/image_loader.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QBuffer>
#include <QColor>
#include <QRect>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// A PNG whose width tells which of several candidate files was decoded.
QByteArray png(int width, int height = 4)
{
    // The fill colour plays no part in any check; only the size matters.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as PNG into the in-memory byte array the function returns.
    image.save(&buffer, "PNG");
    return bytes;
}

// Entries are "relative/path=width"; width 0 writes bytes that are no
// picture, and a trailing "/" makes a folder.
void populate(const VaultFixture &vault, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Entries without an equals sign, such as folders, go to vault.add whole.
        const qsizetype equals = entry.lastIndexOf(QLatin1Char('='));
        if (equals < 0) {
            vault.add(entry);
            continue;
        }
        // toInt gives 0 for text that is no number, so such an entry also gets bytes that are no
        // picture.
        const int width = entry.mid(equals + 1).toInt();
        vault.add(entry.left(equals), width > 0 ? png(width) : QByteArray("no es una imagen"));
    }
}

QString expand(QString text, const QString &root, const QString &path = QString())
{
    // {path} is replaced first and {root} second. With the default empty path, the {path} token is
    // simply removed.
    return text.replace(QLatin1String("{path}"), path).replace(QLatin1String("{root}"), root);
}

// What the editor's resource hook does with a key: cached picture, else the
// placeholder while a load (started here when none runs) is under way.
QImage look_up(const QString &key, const QString &root, QObject *editor)
{
    ImageCache &cache = ImageCache::instance();
    if (cache.contains(key))
        return cache.image(key);
    // The callback ignores the result: callers of look_up only see the returned image, and loads
    // are counted through loads_started.
    if (!cache.is_loading(key))
        cache.request(key, root, editor, [](const QString &, const QImage &) {});
    return ImageCache::placeholder(QStringLiteral("Light"));
}

} // namespace

class TestImageCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void searchOrder_data();
    void searchOrder();
    void processorOnlyForDecodedPictures();
    void loaderRunsOffTheGuiThread();
    void reduction_data();
    void reduction();
    void eviction_data();
    void eviction();
    void missingPictureIsSearchedOnce();
    void placeholder_data();
    void placeholder();
    void privatePool();
    void waitersShareOneLoad();
    void receiverDestroyedBeforeResult_data();
    void receiverDestroyedBeforeResult();
    void clearKeepsLoads();
};

void TestImageCache::init()
{
    // The cache is one instance shared by every test, so each test starts with it empty.
    ImageCache::instance().clear();
}

void TestImageCache::cleanup()
{
    // Waiting before clearing keeps a load started by this test from landing in the next test's
    // cache; clearKeepsLoads shows that a load under way survives clear.
    QVERIFY(ImageCache::instance().wait_for_idle());
    ImageCache::instance().clear();
}

// clang-format off
void TestImageCache::searchOrder_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");        // "{root}" stands for the vault root
    QTest::addColumn<bool>("with_root");
    QTest::addColumn<int>("expected_width");  // 0: a null image
    QTest::addColumn<QString>("expected_out"); // "{path}", "{root}" expanded; empty: silence

    // Each fallback has its own width, from 12 to 17. Later rows drop the leading candidates with
    // mid, so the next one in search order must win: mid(2) leaves Adjuntos first, giving 14.
    const QStringList fallbacks{"images/x.png=12", "adjuntos/x.png=13", "Adjuntos/x.png=14",
                                "assets/x.png=15", "x.png=16",          "viaje/x.png=17"};
    const QString missing_in_sub = QStringLiteral("{root}/sub/images/x.png");
    const QString not_found = QStringLiteral("DEBUG: Could not find image {path} - Root: {root}");

    // The path as given exists under sub/images, so its width of 11 beats every fallback.
    QTest::newRow("nominal: an existing path is used as is")
        << (QStringList{"sub/images/x.png=11"} + fallbacks) << missing_in_sub << true << 11 << "";
    QTest::newRow("nominal: images comes first") << fallbacks << missing_in_sub << true << 12 << "";
    QTest::newRow("nominal: then adjuntos") << fallbacks.mid(1) << missing_in_sub << true << 13 << "";
    QTest::newRow("nominal: then Adjuntos") << fallbacks.mid(2) << missing_in_sub << true << 14 << "";
    QTest::newRow("nominal: then assets") << fallbacks.mid(3) << missing_in_sub << true << 15 << "";
    QTest::newRow("nominal: then the root itself, before any walk")
        << fallbacks.mid(4) << missing_in_sub << true << 16 << "";
    // Only the walk can reach this copy; the other picture in the same folder has another name and
    // is not taken.
    QTest::newRow("nominal: the walk finds viaje/fotos/x.png")
        << QStringList{"viaje/fotos/otra.png=5", "viaje/fotos/x.png=18"} << missing_in_sub << true << 18 << "";
    // viaje/x.png with width 17 wins over viaje/fotos/x.png with width 18: a folder's own files
    // come before those of its sub-folders.
    QTest::newRow("nominal: a folder before its sub-folders")
        << QStringList{"viaje/fotos/x.png=18", "viaje/x.png=17"} << missing_in_sub << true << 17 << "";
    // Only the file name of the web address is searched for, and it is found under assets.
    QTest::newRow("nominal: a web address is looked up by its file name")
        << QStringList{"assets/x.png=15"} << "https://example.com/fotos/x.png" << true << 15 << "";
    QTest::newRow("robustness: never inside a hidden folder")
        << QStringList{".papelera/x.png=19", ".obsidian/plugins/x.png=20"} << missing_in_sub << true << 0
        << not_found;
    QTest::newRow("robustness: a hidden folder's copy loses to a visible one")
        << QStringList{".papelera/x.png=19", "zeta/x.png=21"} << missing_in_sub << true << 21 << "";
    // Folders named x.png are passed over, so the only file, viaje/x.png/x.png, is found with
    // width 22.
    QTest::newRow("robustness: folders named like the picture are no entries")
        << QStringList{"images/x.png/", "assets/x.png/", "viaje/x.png/", "viaje/x.png/x.png=22"} << missing_in_sub
        << true << 22 << "";
    // An empty root allows only the path itself; the expected debug line then ends with an empty
    // root.
    QTest::newRow("robustness: without a root only the path itself counts")
        << QStringList{"images/x.png=12"} << missing_in_sub << false << 0 << not_found;
    QTest::newRow("robustness: a title inside the link is part of the name")
        << QStringList{"images/x.png=12"} << "{root}/x.png \"Vacaciones\"" << true << 0 << not_found;
    QTest::newRow("robustness: not found anywhere")
        << QStringList{"images/otra.png=12"} << missing_in_sub << true << 0 << not_found;
    // The first candidate found is no picture. The search stops there with a null image and the
    // failed-load line, and never reaches the valid viaje copy.
    QTest::newRow("robustness: a file that is no picture")
        << QStringList{"images/x.png=0", "viaje/x.png=17"} << missing_in_sub << true << 0
        << "DEBUG: Failed to load QImage from {path}";
}
// clang-format on

void TestImageCache::searchOrder()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(bool, with_root);
    QFETCH(int, expected_width);
    QFETCH(QString, expected_out);

    VaultFixture vault;
    QVERIFY(vault.valid());
    populate(vault, entries);
    // An empty root is passed when the row asks for none; the expected output is expanded with
    // that same root.
    const QString root = with_root ? vault.root() : QString();
    path = expand(path, vault.root());

    QImage image;
    CoutCapture out;
    // An empty Processor is passed, and the expected widths are exactly those written, so no
    // reduction takes part here.
    image = ImageLoader::find_and_decode(path, ImageLoader::Processor(), root);

    QCOMPARE(image.width(), expected_width);
    // Every debug line ends in a newline; an empty expectation means nothing at all may be
    // printed.
    QCOMPARE(out.text(), expected_out.isEmpty() ? QString() : expand(expected_out, root, path) + QLatin1Char('\n'));
}

void TestImageCache::processorOnlyForDecodedPictures()
{
    VaultFixture vault;
    vault.add(QStringLiteral("images/ancha.png"), png(3000, 1500));
    vault.add(QStringLiteral("images/rota.png"), QByteArray("no es una imagen"));
    int calls = 0;
    // Wraps process_image so that each call made by find_and_decode is counted.
    const ImageLoader::Processor counting = [&calls](const QImage &image) {
        ++calls;
        return ImageCache::process_image(image);
    };

    // Captures the debug lines printed by the failing lookups below; their text is not checked
    // here.
    CoutCapture out;
    const QImage wide = ImageLoader::find_and_decode(vault.path(QStringLiteral("ancha.png")), counting, vault.root());
    // 3000 by 1500 is reduced to 1200 wide, with the height scaled to keep the aspect: 1500 × 0.4
    // = 600.
    QCOMPARE(wide.size(), QSize(1200, 600));
    QCOMPARE(calls, 1);

    QVERIFY(ImageLoader::find_and_decode(vault.path(QStringLiteral("rota.png")), counting, vault.root()).isNull());
    QVERIFY(ImageLoader::find_and_decode(vault.path(QStringLiteral("nada.png")), counting, vault.root()).isNull());
    // Neither the file that is no picture nor the missing file reaches the processor, so the count
    // stays at 1.
    QCOMPARE(calls, 1);
}

void TestImageCache::loaderRunsOffTheGuiThread()
{
    VaultFixture vault;
    vault.add(QStringLiteral("adjuntos/x.png"), png(30));
    // No file exists at notas/x.png; the loader finds it under adjuntos instead.
    const QString key = vault.path(QStringLiteral("notas/x.png"));
    ImageCache &cache = ImageCache::instance();
    QObject receiver;
    QStringList answered_keys;
    QList<QThread *> answered_on;
    int width = 0;
    cache.request(key, vault.root(), &receiver, [&](const QString &answered, const QImage &image) {
        answered_keys << answered;
        answered_on << QThread::currentThread();
        width = image.width();
    });

    // The window's thread does not take part in the load: it finishes while
    // this thread only waits, and its answer waits for the event loop.
    QVERIFY(ImageCache::thread_pool()->waitForDone(60000));
    // Although the pool has finished, the callback has not run yet, and the key still counts as
    // loading.
    QVERIFY(answered_keys.isEmpty());
    QVERIFY(cache.is_loading(key));

    // QTRY_COMPARE spins the event loop until the queued answer is delivered.
    QTRY_COMPARE(answered_keys.size(), 1);
    // The key asked for, not the adjuntos file it was found as.
    QCOMPARE(answered_keys.first(), key);
    // The callback runs on the thread that made the request, not on a pool thread.
    QCOMPARE(answered_on.first(), QThread::currentThread());
    QCOMPARE(width, 30);
    QCOMPARE(cache.image(key).width(), 30);
}

// clang-format off
void TestImageCache::reduction_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("expected");

    // Pictures wider than 1200 are scaled to 1200 wide with the height in proportion: 4000 by 1000
    // scales by 0.3 to 1200 by 300.
    QTest::newRow("nominal: wide picture to 1200, aspect kept") << QSize(3000, 1500) << QSize(1200, 600);
    QTest::newRow("nominal: panorama") << QSize(4000, 1000) << QSize(1200, 300);
    QTest::newRow("nominal: narrow picture unchanged") << QSize(500, 300) << QSize(500, 300);
    // Only the width limits the size, so a very tall picture 1200 wide is left alone.
    QTest::newRow("robustness: exactly 1200 wide unchanged") << QSize(1200, 5000) << QSize(1200, 5000);
    QTest::newRow("robustness: null picture stays null") << QSize() << QSize();
}
// clang-format on

void TestImageCache::reduction()
{
    QFETCH(QSize, size);
    QFETCH(QSize, expected);

    QImage image;
    // An invalid QSize leaves the image null, for the row that checks null stays null.
    if (size.isValid()) {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::red);
    }
    const QImage reduced = ImageCache::process_image(image);
    QCOMPARE(reduced.isNull(), image.isNull());
    if (image.isNull())
        return;
    QCOMPARE(reduced.size(), expected);
    // Narrow pictures are passed through, not copied.
    QCOMPARE(reduced.cacheKey() == image.cacheKey(), size == expected);
    // A red centre pixel shows the content survives scaling.
    QCOMPARE(reduced.pixelColor(expected.width() / 2, expected.height() / 2), QColor(Qt::red));
}

// clang-format off
void TestImageCache::eviction_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("read_first"); // read the first key before the last store
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("order_size");

    // A hundred distinct keys, k0 to k99, fill the cache exactly.
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QStringLiteral("k%1").arg(i);

    QTest::newRow("nominal: a hundred fit") << hundred << false << QStringList() << QStringList{"k0", "k99"} << 100
                                            << 100;
    QTest::newRow("nominal: the 101st distinct key evicts the first")
        << (hundred + QStringList{"k100"}) << false << QStringList{"k0"} << QStringList{"k1", "k100"} << 100 << 100;
    // Reading k0 just before the 101st store does not save it, so eviction follows the order of
    // storing, not the order of use.
    QTest::newRow("nominal: reading does not refresh")
        << (hundred + QStringList{"k100"}) << true << QStringList{"k0"} << QStringList{"k1", "k100"} << 100 << 100;
    // Storing one key twice keeps one entry but two listings in order.
    QTest::newRow("nominal: a key stored twice is listed twice")
        << QStringList{"a", "a"} << false << QStringList() << QStringList{"a"} << 1 << 2;
    // "k0" stored again still goes with its first listing.
    QTest::newRow("robustness: storing again does not protect a key")
        << (hundred.mid(0, 99) + QStringList{"k0", "k99", "k100"}) << false << QStringList{"k0"}
        << QStringList{"k1", "k99", "k100"} << 100 << 101;
}
// clang-format on

void TestImageCache::eviction()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, read_first);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    QFETCH(int, size);
    QFETCH(int, order_size);

    ImageCache &cache = ImageCache::instance();
    QImage picture(2, 2, QImage::Format_RGB32);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // The read happens just before the last store, the one that triggers eviction in the rows
        // that read.
        if (read_first && i == stored.size() - 1)
            QVERIFY(!cache.image(stored.first()).isNull());
        // Each store gets a colour derived from its index, so the final check can tell which store
        // a key holds.
        picture.fill(QColor::fromRgb(int(i)));
        cache.cache_image(stored.at(i), picture);
    }

    QCOMPARE(cache.size(), size);
    QCOMPARE(cache.order().size(), order_size);
    QCOMPARE(cache.order().last(), stored.last());
    for (const QString &key : gone)
        QVERIFY2(!cache.contains(key), qPrintable(key));
    for (const QString &key : kept)
        QVERIFY2(cache.contains(key), qPrintable(key));
    // The stored picture, the last one stored under the key.
    QCOMPARE(cache.image(stored.last()).pixel(0, 0), QColor::fromRgb(int(stored.size() - 1)).rgb());
}

void TestImageCache::missingPictureIsSearchedOnce()
{
    VaultFixture vault;
    vault.add(QStringLiteral("images/otra.png"), png(8));
    const QString key = vault.path(QStringLiteral("falta.png"));
    ImageCache &cache = ImageCache::instance();
    QObject editor;
    const int loads_before = cache.loads_started();

    CoutCapture out;
    // Both lookups happen while the load runs, so each returns the 600 by 100 placeholder; the
    // second finds the key loading and starts nothing.
    QCOMPARE(look_up(key, vault.root(), &editor).size(), QSize(600, 100));
    QCOMPARE(look_up(key, vault.root(), &editor).size(), QSize(600, 100));
    QVERIFY(cache.wait_for_idle());
    // A picture that was not found is still cached, as a null image, so later lookups answer from
    // the cache without searching again.
    QVERIFY(cache.contains(key));
    QVERIFY(cache.image(key).isNull());
    QVERIFY(look_up(key, vault.root(), &editor).isNull());
    QVERIFY(look_up(key, vault.root(), &editor).isNull());

    // One load and one debug line for four lookups.
    QCOMPARE(cache.loads_started() - loads_before, 1);
    QCOMPARE(out.text(), QStringLiteral("DEBUG: Could not find image %1 - Root: %2\n").arg(key, vault.root()));
}

// clang-format off
void TestImageCache::placeholder_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");

    // Only the exact name "Dark" is expected to get the darker pair; every other row, including an
    // empty or lowercase name, expects the lighter pair.
    const QColor dark_fill(0x27, 0x27, 0x2a), dark_text(0x71, 0x71, 0x7a);
    const QColor light_fill(0xf4, 0xf4, 0xf5), light_text(0xa1, 0xa1, 0xaa);
    QTest::newRow("nominal: Dark") << "Dark" << dark_fill << dark_text;
    QTest::newRow("nominal: Light") << "Light" << light_fill << light_text;
    QTest::newRow("nominal: Dracula is light") << "Dracula" << light_fill << light_text;
    QTest::newRow("robustness: no theme name") << "" << light_fill << light_text;
    QTest::newRow("robustness: names are case-sensitive") << "dark" << light_fill << light_text;
}
// clang-format on

void TestImageCache::placeholder()
{
    QFETCH(QString, theme);
    QFETCH(QColor, fill);
    QFETCH(QColor, text);

    const QImage image = ImageCache::placeholder(theme);
    QCOMPARE(image.size(), QSize(600, 100));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    // A second call for the same theme returns an image sharing the same data, so the placeholder
    // is built once and reused.
    QCOMPARE(image.cacheKey(), ImageCache::placeholder(theme).cacheKey());

    // The text: some pixels in exactly its colour, all that is not
    // background gathered around the middle.
    QRect drawn;
    bool text_colour_seen = false;
    // Every pixel that differs from the fill grows the bounding box of the drawn text.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == fill.rgb())
                continue;
            drawn |= QRect(x, y, 1, 1);
            text_colour_seen = text_colour_seen || pixel == text.rgb();
        }
    }
    QCOMPARE(image.pixelColor(0, 0), fill);
    QVERIFY(text_colour_seen);
    // The text must be centred within 3 pixels of (300, 50), the middle of the 600 by 100 image.
    QVERIFY2(qAbs(drawn.center().x() - 300) <= 3 && qAbs(drawn.center().y() - 50) <= 3,
             qPrintable(QStringLiteral("text centred at %1,%2").arg(drawn.center().x()).arg(drawn.center().y())));
    // The drawn text stays under half the width and under 30 pixels tall.
    QVERIFY(drawn.width() < 300 && drawn.height() < 30);
}

void TestImageCache::privatePool()
{
    QThreadPool *pool = ImageCache::thread_pool();
    QVERIFY(pool != nullptr);
    QVERIFY(pool != QThreadPool::globalInstance());
    // The pool allows four threads, and every call returns the same pool.
    QCOMPARE(pool->maxThreadCount(), 4);
    QCOMPARE(ImageCache::thread_pool(), pool);
}

void TestImageCache::waitersShareOneLoad()
{
    VaultFixture vault;
    vault.add(QStringLiteral("assets/ancha.png"), png(3000, 1500));
    const QString key = vault.path(QStringLiteral("notas/ancha.png"));
    ImageCache &cache = ImageCache::instance();
    QObject first, second;
    QList<QPair<QString, QSize>> first_calls, second_calls;
    const int loads_before = cache.loads_started();

    cache.request(key, vault.root(), &first, [&first_calls](const QString &k, const QImage &image) {
        first_calls.append({k, image.size()});
    });
    // Nothing comes back synchronously: the picture is loaded elsewhere.
    QVERIFY(cache.is_loading(key));
    QVERIFY(!cache.contains(key));
    QVERIFY(first_calls.isEmpty());
    // A second request for a key already loading joins that load, so only one load starts.
    cache.request(key, vault.root(), &second, [&second_calls](const QString &k, const QImage &image) {
        second_calls.append({k, image.size()});
    });
    QCOMPARE(cache.loads_started() - loads_before, 1);

    QSignalSpy loaded(&cache, &ImageCache::image_loaded);
    QVERIFY(cache.wait_for_idle());
    QCoreApplication::processEvents();

    // Both receivers get the key asked for and the reduced size. image_loaded is emitted once, and
    // the cache ends with a single listing.
    const QList<QPair<QString, QSize>> expected{{key, QSize(1200, 600)}};
    QCOMPARE(first_calls, expected);
    QCOMPARE(second_calls, expected);
    QCOMPARE(loaded.count(), 1);
    QVERIFY(!cache.is_loading(key));
    QCOMPARE(cache.image(key).size(), QSize(1200, 600));
    QCOMPARE(cache.order(), QStringList{key});
}

// clang-format off
void TestImageCache::receiverDestroyedBeforeResult_data()
{
    QTest::addColumn<bool>("with_survivor");

    QTest::newRow("robustness: the only receiver is gone") << false;
    QTest::newRow("robustness: one of two receivers is gone") << true;
}
// clang-format on

void TestImageCache::receiverDestroyedBeforeResult()
{
    QFETCH(bool, with_survivor);

    VaultFixture vault;
    vault.add(QStringLiteral("images/x.png"), png(40));
    const QString key = vault.path(QStringLiteral("x.png"));
    ImageCache &cache = ImageCache::instance();
    auto doomed = std::make_unique<QObject>();
    QObject survivor;
    int doomed_calls = 0, survivor_calls = 0;

    cache.request(key, vault.root(), doomed.get(),
                  [&doomed_calls](const QString &, const QImage &) { ++doomed_calls; });
    if (with_survivor) {
        cache.request(key, vault.root(), &survivor,
                      [&survivor_calls](const QString &, const QImage &) { ++survivor_calls; });
    }
    // Gone before any event could deliver the result.
    doomed.reset();

    QVERIFY(cache.wait_for_idle());
    // The destroyed receiver's callback never runs, yet the load still finishes, stops counting as
    // loading and caches the picture, even when no receiver remains.
    QCOMPARE(doomed_calls, 0);
    QCOMPARE(survivor_calls, with_survivor ? 1 : 0);
    QVERIFY(!cache.is_loading(key));
    QCOMPARE(cache.image(key).width(), 40);
}

void TestImageCache::clearKeepsLoads()
{
    VaultFixture vault;
    vault.add(QStringLiteral("images/x.png"), png(40));
    const QString key = vault.path(QStringLiteral("x.png"));
    ImageCache &cache = ImageCache::instance();
    QObject editor;
    int calls = 0;

    // Null images stored under a and b still count as entries, giving clear something to remove.
    cache.cache_image(QStringLiteral("a"), QImage());
    cache.cache_image(QStringLiteral("b"), QImage());
    cache.request(key, vault.root(), &editor, [&calls](const QString &, const QImage &) { ++calls; });
    // clear empties the entries and the order but leaves the load started just before it running.
    cache.clear();

    QCOMPARE(cache.size(), 0);
    QVERIFY(cache.order().isEmpty());
    QVERIFY(!cache.contains(QStringLiteral("a")));
    QVERIFY(cache.is_loading(key));

    // The load that was under way still lands in the emptied cache.
    QVERIFY(cache.wait_for_idle());
    QCOMPARE(calls, 1);
    // After the load lands, the only listing is the key it loaded.
    QCOMPARE(cache.order(), QStringList{key});
    QCOMPARE(cache.image(key).width(), 40);
}

// QTEST_MAIN builds the application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestImageCache)
#include "test_image_cache.moc"
