#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/vault_fixture.h"

#include "storage/config_manager.h"

#include <QtTest>

Q_DECLARE_METATYPE(ConfigItems)

class TestConfigManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileBytes_data();
    void fileBytes();
    void getAndReload();
    void unreadableFileLoadsEmpty_data();
    void unreadableFileLoadsEmpty();
    void windowState();
    void failedSaveKeepsFileAndMemory();
};

// clang-format off
void TestConfigManager::fileBytes_data()
{
    QTest::addColumn<ConfigItems>("saves"); // each item saved on its own, in order
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("nominal: empty object") << ConfigItems{} << QByteArray("{}");
    QTest::newRow("nominal: insertion order, indent 4, no final newline")
        << ConfigItems{{"theme", QString("Dark")}, {"last_opened_note", QString("a.md")}}
        << QByteArray("{\n    \"theme\": \"Dark\",\n    \"last_opened_note\": \"a.md\"\n}");
    QTest::newRow("nominal: a key set again keeps its place")
        << ConfigItems{{"theme", QString("Dark")}, {"last_opened_note", QString("a.md")}, {"theme", QString("Light")}}
        << QByteArray("{\n    \"theme\": \"Light\",\n    \"last_opened_note\": \"a.md\"\n}");
    QTest::newRow("nominal: non-ASCII escaped in lower case")
        << ConfigItems{{"last_opened_note", QStringLiteral("Diseño/é.md")}}
        << QByteArray("{\n    \"last_opened_note\": \"Dise\\u00f1o/\\u00e9.md\"\n}");
    QTest::newRow("nominal: surrogate pair beyond U+FFFF")
        << ConfigItems{{"last_opened_note", QStringLiteral("😀.md")}}
        << QByteArray("{\n    \"last_opened_note\": \"\\ud83d\\ude00.md\"\n}");
    QTest::newRow("nominal: null value") << ConfigItems{{"last_note_id", std::nullopt}}
                                         << QByteArray("{\n    \"last_note_id\": null\n}");
    QTest::newRow("robustness: quotes and control characters")
        << ConfigItems{{"theme", QStringLiteral("a\"b\\c\n")}}
        << QByteArray("{\n    \"theme\": \"a\\\"b\\\\c\\n\"\n}");
}
// clang-format on

void TestConfigManager::fileBytes()
{
    QFETCH(ConfigItems, saves);
    QFETCH(QByteArray, expected);
    VaultFixture fx;
    ConfigManager config(fx.root());
    if (saves.isEmpty())
        QVERIFY(config.save_config());
    for (const auto &[key, value] : saves)
        QVERIFY(config.save_config(key, value));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json"))), expected);

    // What was written reads back the same.
    ConfigManager reread(fx.root());
    for (const auto &[key, value] : saves)
        QCOMPARE(reread.get(key, QStringLiteral("<absent>")), config.get(key));
}

void TestConfigManager::getAndReload()
{
    VaultFixture fx;
    ConfigManager first(fx.root());
    QCOMPARE(first.get(QStringLiteral("theme")), std::nullopt);
    QCOMPARE(first.get(QStringLiteral("theme"), QStringLiteral("Dark")),
             std::optional<QString>(QStringLiteral("Dark")));

    first.save_config(ConfigItems{{"theme", QString("Dracula")}, {"last_note_id", std::nullopt}});
    QCOMPARE(first.get(QStringLiteral("last_note_id"), QStringLiteral("x")), std::nullopt);

    // Another instance writes; the first sees it only after reloading, and the
    // last writer wins for every key.
    ConfigManager second(fx.root());
    second.save_config(QStringLiteral("last_opened_note"), QStringLiteral("b.md"));
    QCOMPARE(first.get(QStringLiteral("last_opened_note")), std::nullopt);
    const ConfigItems items = first.load_config();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(2), (QPair<QString, std::optional<QString>>{"last_opened_note", QString("b.md")}));
    QCOMPARE(first.get(QStringLiteral("last_opened_note")), std::optional<QString>(QStringLiteral("b.md")));
}

// clang-format off
void TestConfigManager::unreadableFileLoadsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("robustness: not JSON") << QByteArray("esto no es JSON");
    QTest::newRow("robustness: JSON array") << QByteArray("[1, 2]");
    QTest::newRow("robustness: JSON string") << QByteArray("\"tema\"");
    QTest::newRow("robustness: ill-formed UTF-8") << QByteArray("{\"theme\": \"\xff\"}");
}
// clang-format on

void TestConfigManager::unreadableFileLoadsEmpty()
{
    QFETCH(QByteArray, content);
    VaultFixture fx;
    fx.add(QStringLiteral("config.json"), content);

    std::unique_ptr<ConfigManager> config;
    {
        CoutCapture out;
        config = std::make_unique<ConfigManager>(fx.root());
        QVERIFY2(out.text().startsWith(QStringLiteral("Error loading config: ")), qPrintable(out.text()));
    }
    {
        CoutCapture out;
        QVERIFY(config->load_config().isEmpty());
    }
    {
        // The unreadable file may hold the user's settings: it is kept aside
        // before the first save replaces it, and the console says where.
        CoutCapture out;
        QVERIFY(config->save_config(QStringLiteral("theme"), QStringLiteral("Light")));
        QVERIFY2(out.text().contains(QStringLiteral("config.json.bak")), qPrintable(out.text()));
    }
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json"))),
             QByteArray("{\n    \"theme\": \"Light\"\n}"));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json.bak"))), content);

    // Later saves leave the copy alone.
    QVERIFY(config->save_config(QStringLiteral("theme"), QStringLiteral("Dark")));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json.bak"))), content);
}

void TestConfigManager::windowState()
{
    VaultFixture fx;
    ConfigManager config(fx.root());
    QCOMPARE(config.get_window_geometry(), QByteArray());
    QCOMPARE(config.get_window_state(), QByteArray());

    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03", 6);
    config.set_window_state(geometry, QByteArray("\xff\x00", 2));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json"))),
             QByteArray("{\n    \"window_geometry\": \"01d9d0cb0003\",\n    \"window_state\": \"ff00\"\n}"));
    QCOMPARE(ConfigManager(fx.root()).get_window_geometry(), geometry);
    QCOMPARE(ConfigManager(fx.root()).get_window_state(), QByteArray("\xff\x00", 2));

    config.save_config(QStringLiteral("window_geometry"), QString());
    QCOMPARE(config.get_window_geometry(), QByteArray());
}

void TestConfigManager::failedSaveKeepsFileAndMemory()
{
    VaultFixture fx;
    ConfigManager config(fx.root());
    QVERIFY(config.save_config(QStringLiteral("theme"), QStringLiteral("Dark")));
    const QByteArray before = VaultFixture::read_file(config.config_path());

    bool saved = true;
    bool limited = false;
    QString printed;
    {
        CoutCapture out;
        {
            FileSizeLimit limit(rlim_t(before.size()));
            limited = limit.active();
            saved = config.save_config(QStringLiteral("last_opened_note"), QString(200, QLatin1Char('n')));
        }
        printed = out.text();
    }
    QVERIFY(limited);
    QVERIFY(!saved);
    QVERIFY2(printed.startsWith(QStringLiteral("Error saving config: ")), qPrintable(printed));
    QCOMPARE(VaultFixture::read_file(config.config_path()), before);
    QCOMPARE(config.get(QStringLiteral("last_opened_note")), std::optional<QString>(QString(200, QLatin1Char('n'))));
}

QTEST_GUILESS_MAIN(TestConfigManager)
#include "test_config_manager.moc"
