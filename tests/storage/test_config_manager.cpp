#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/vault_fixture.h"

#include "storage/config_manager.h"

#include <QCryptographicHash>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The declaration lets ConfigItems serve as a QTest column type through addColumn and QFETCH.
Q_DECLARE_METATYPE(ConfigItems)

namespace {

// "a.md@0 b.md@12 | current 1 | sidebar 250": a session in one line, so a
// failing row prints what was read.
QString describe(const WindowSession &session)
{
    QStringList tabs;
    for (const WindowSession::Tab &tab : session.tabs)
        tabs << QStringLiteral("%1@%2").arg(tab.note_id).arg(tab.top_block);
    // A sidebar width that is not set prints as "-". The current index prints as stored, and the
    // rows below expect -1 when no tab is current.
    return QStringLiteral("%1 | current %2 | sidebar %3")
        .arg(tabs.join(QLatin1Char(' ')))
        .arg(session.current)
        .arg(session.sidebar_width ? QString::number(*session.sidebar_width) : QStringLiteral("-"));
}

} // namespace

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
    void windowSessionSaved();
    void windowSessionRead_data();
    void windowSessionRead();
    void windowSessionManyTabs();
    void failedSaveKeepsFileAndMemory();
    void hostileConfig_data();
    void hostileConfig();
};

// clang-format off
void TestConfigManager::fileBytes_data()
{
    // Each row lists the saves applied to a fresh vault, and the bytes config.json must then hold.
    QTest::addColumn<ConfigItems>("saves"); // each item saved on its own, in order
    QTest::addColumn<QByteArray>("expected");

    // An empty object is written as "{}" with no line breaks. It comes from a save_config call
    // with no arguments.
    QTest::newRow("nominal: empty object") << ConfigItems{} << QByteArray("{}");
    QTest::newRow("nominal: insertion order, indent 4, no final newline")
        << ConfigItems{{"theme", QString("Dark")}, {"last_opened_note", QString("a.md")}}
        << QByteArray("{\n    \"theme\": \"Dark\",\n    \"last_opened_note\": \"a.md\"\n}");
    // Setting "theme" a third time replaces its value but leaves it first in the file.
    QTest::newRow("nominal: a key set again keeps its place")
        << ConfigItems{{"theme", QString("Dark")}, {"last_opened_note", QString("a.md")}, {"theme", QString("Light")}}
        << QByteArray("{\n    \"theme\": \"Light\",\n    \"last_opened_note\": \"a.md\"\n}");
    QTest::newRow("nominal: non-ASCII escaped in lower case")
        << ConfigItems{{"last_opened_note", QStringLiteral("Diseño/é.md")}}
        << QByteArray("{\n    \"last_opened_note\": \"Dise\\u00f1o/\\u00e9.md\"\n}");
    // U+1F600 is written as a UTF-16 surrogate pair. Here 0x1F600 - 0x10000 = 0xF600, the high
    // unit is 0xD800 + (0xF600 >> 10) = 0xD83D, and the low unit is 0xDC00 + (0xF600 & 0x3FF) =
    // 0xDE00.
    QTest::newRow("nominal: surrogate pair beyond U+FFFF")
        << ConfigItems{{"last_opened_note", QStringLiteral("😀.md")}}
        << QByteArray("{\n    \"last_opened_note\": \"\\ud83d\\ude00.md\"\n}");
    // A value of std::nullopt is written as JSON null.
    QTest::newRow("nominal: null value") << ConfigItems{{"last_opened_note", std::nullopt}}
                                         << QByteArray("{\n    \"last_opened_note\": null\n}");
    // The quote, the backslash and the newline are each written as a two-character escape.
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
    // With no items to save, the no-argument save still has to create the file.
    if (saves.isEmpty())
        QVERIFY(config.save_config());
    for (const auto &[key, value] : saves)
        QVERIFY(config.save_config(key, value));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json"))), expected);

    // What was written reads back the same.
    ConfigManager reread(fx.root());
    // The "<absent>" default shows up only for a key missing from the reread file. A key stored as
    // null reads back as nullopt even when a default is given, as getAndReload shows.
    for (const auto &[key, value] : saves)
        QCOMPARE(reread.get(key, QStringLiteral("<absent>")), config.get(key));
}

void TestConfigManager::getAndReload()
{
    VaultFixture fx;
    ConfigManager first(fx.root());
    QCOMPARE(first.get(QStringLiteral("theme")), std::nullopt);
    // The default is returned only because the key is absent.
    QCOMPARE(first.get(QStringLiteral("theme"), QStringLiteral("Dark")),
             std::optional<QString>(QStringLiteral("Dark")));

    first.save_config(ConfigItems{{"theme", QString("Dracula")}, {"window_state", std::nullopt}});
    // A key present with a null value gives nullopt, and the default "x" is not used.
    QCOMPARE(first.get(QStringLiteral("window_state"), QStringLiteral("x")), std::nullopt);

    // Another instance writes; the first sees it only after reloading, and the
    // last writer wins for every key.
    ConfigManager second(fx.root());
    second.save_config(QStringLiteral("last_opened_note"), QStringLiteral("b.md"));
    // The first instance keeps its own in-memory copy, so it cannot see the second's write yet.
    QCOMPARE(first.get(QStringLiteral("last_opened_note")), std::nullopt);
    const ConfigItems items = first.load_config();
    // The file read back holds three items in file order: theme, window_state, and
    // last_opened_note, appended by the second instance.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(2), (QPair<QString, std::optional<QString>>{"last_opened_note", QString("b.md")}));
    // Besides returning the items, load_config replaces the instance's in-memory values.
    QCOMPARE(first.get(QStringLiteral("last_opened_note")), std::optional<QString>(QStringLiteral("b.md")));
}

// clang-format off
void TestConfigManager::unreadableFileLoadsEmpty_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("robustness: not JSON") << QByteArray("esto no es JSON");
    QTest::newRow("robustness: JSON array") << QByteArray("[1, 2]");
    QTest::newRow("robustness: JSON string") << QByteArray("\"tema\"");
    // The byte \xff cannot appear anywhere in well-formed UTF-8.
    QTest::newRow("robustness: ill-formed UTF-8") << QByteArray("{\"theme\": \"\xff\"}");
}
// clang-format on

void TestConfigManager::unreadableFileLoadsEmpty()
{
    QFETCH(QByteArray, content);
    VaultFixture fx;
    fx.add(QStringLiteral("config.json"), content);

    // The object is created inside the capture scope so the constructor's error line can be
    // checked, while the object itself outlives that scope.
    std::unique_ptr<ConfigManager> config;
    {
        CoutCapture out;
        config = std::make_unique<ConfigManager>(fx.root());
        QVERIFY2(out.text().startsWith(QStringLiteral("Error loading config: ")), qPrintable(out.text()));
    }
    {
        CoutCapture out;
        // The capture keeps whatever load_config prints out of the test log.
        QVERIFY(config->load_config().isEmpty());
    }
    {
        // The unreadable file may hold the user's settings: it is kept aside
        // before the first save replaces it, and the console says where.
        CoutCapture out;
        QVERIFY(config->save_config(QStringLiteral("theme"), QStringLiteral("Light")));
        QVERIFY2(out.text().contains(QStringLiteral("config.json.bak")), qPrintable(out.text()));
    }
    // The new file holds only the key just saved. Nothing from the unreadable content is carried
    // over.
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
    // Nothing stored gives empty bytes for both the geometry and the state.
    QCOMPARE(config.get_window_geometry(), QByteArray());
    QCOMPARE(config.get_window_state(), QByteArray());

    // The length is given explicitly because the bytes include \x00, which would otherwise end the
    // literal early.
    const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03", 6);
    config.set_window_state(geometry, QByteArray("\xff\x00", 2));
    // Both values are stored as lower-case hex strings, two digits per byte.
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json"))),
             QByteArray("{\n    \"window_geometry\": \"01d9d0cb0003\",\n    \"window_state\": \"ff00\"\n}"));
    // A fresh instance decodes the hex back into the exact bytes, including the zero byte.
    QCOMPARE(ConfigManager(fx.root()).get_window_geometry(), geometry);
    QCOMPARE(ConfigManager(fx.root()).get_window_state(), QByteArray("\xff\x00", 2));

    // Saving an empty string under the geometry key reads back as empty bytes.
    config.save_config(QStringLiteral("window_geometry"), QString());
    QCOMPARE(config.get_window_geometry(), QByteArray());
}

void TestConfigManager::windowSessionSaved()
{
    VaultFixture fx;
    // sidebar_width is a JSON number here, not a string like the other values.
    fx.add(QStringLiteral("config.json"), "{\"theme\": \"Light\", \"sidebar_width\": 310}");
    ConfigManager config(fx.root());
    WindowSession session;
    session.tabs = {{QStringLiteral("Diseño/a.md"), 0}, {QStringLiteral("b.md"), 42}};
    session.current = 1;

    // The third argument writes the session's tabs and current tab after the two byte values.
    config.set_window_state(QByteArray("\x01", 1), QByteArray("\x02", 1), session);

    // The keys of before keep their places and forms; a width not known
    // leaves the one on file.
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("config.json"))),
             QByteArray("{\n    \"theme\": \"Light\",\n    \"sidebar_width\": 310,\n    \"window_geometry\": \"01\",\n"
                        "    \"window_state\": \"02\",\n    \"open_tabs\": [\n"
                        "        {\n            \"note_id\": \"Dise\\u00f1o/a.md\",\n            \"top_block\": 0\n"
                        "        },\n        {\n            \"note_id\": \"b.md\",\n            \"top_block\": 42\n"
                        "        }\n    ],\n    \"current_tab\": 1\n}"));
    // The width comes from the existing file, because the session that was saved left it unset.
    QCOMPARE(describe(ConfigManager(fx.root()).get_window_session()),
             QStringLiteral("Diseño/a.md@0 b.md@42 | current 1 | sidebar 310"));

    // No tab: an empty list and no current one.
    session = WindowSession();
    session.sidebar_width = 200;
    config.set_window_state(QByteArray(), QByteArray(), session);
    // With no tabs, current reads back as -1. The set width of 200 replaces the 310 that was on
    // file.
    QCOMPARE(describe(ConfigManager(fx.root()).get_window_session()), QStringLiteral(" | current -1 | sidebar 200"));
}

// clang-format off
void TestConfigManager::windowSessionRead_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // A tab without top_block reads as block 0.
    QTest::newRow("nominal: tabs, current tab and width")
        << QByteArray(R"({"open_tabs": [{"note_id": "a.md", "top_block": 3}, {"note_id": "b.md"}],
                         "current_tab": 0, "sidebar_width": 250})")
        << "a.md@3 b.md@0 | current 0 | sidebar 250";
    // With none of the session keys present, there are no tabs, current is -1 and the width is
    // unset.
    QTest::newRow("nominal: nothing remembered") << QByteArray(R"({"theme": "Dark"})") << " | current -1 | sidebar -";
    QTest::newRow("robustness: keys no longer written, or not known yet, are passed over")
        << QByteArray(R"({"last_note_id": "b.md", "futuro": {"x": [1, null]}, "open_tabs": [{"note_id": "a.md"}],
                         "current_tab": 0})")
        << "a.md@0 | current 0 | sidebar -";
    QTest::newRow("robustness: keys of the wrong kinds")
        << QByteArray(R"({"open_tabs": {"note_id": "a.md"}, "current_tab": "0", "sidebar_width": "ancho"})")
        << " | current -1 | sidebar -";
    // Entries 5, null, note_id 7, the object without note_id, and the empty note_id are skipped.
    // a.md and b.md are kept, with an unusable top_block read as 0. current_tab 6 points at b.md
    // in the original array, which is index 1 among the kept tabs.
    QTest::newRow("robustness: entries of the wrong kinds are skipped, the current one followed")
        << QByteArray(R"({"open_tabs": [5, null, {"note_id": 7}, {"id": "x.md"}, {"note_id": ""},
                         {"note_id": "a.md", "top_block": "x"}, {"note_id": "b.md", "top_block": -3}],
                         "current_tab": 6})")
        << "a.md@0 b.md@0 | current 1 | sidebar -";
    // The second a.md is dropped, and its top_block 9 is ignored. current_tab 2 pointed at that
    // duplicate, so it moves to index 0, where a.md first appears.
    QTest::newRow("robustness: a repeated note is one tab, current where it first is")
        << QByteArray(R"({"open_tabs": [{"note_id": "a.md", "top_block": 4}, {"note_id": "b.md"},
                         {"note_id": "a.md", "top_block": 9}], "current_tab": 2})")
        << "a.md@4 b.md@0 | current 0 | sidebar -";
    // 2147483648 is one above the largest 32-bit int, and 18446744073709551615 is the largest
    // 64-bit unsigned value. These, 1e300 and 2.5 all give block 0. The test also rejects
    // current_tab 1.0 and a negative width.
    QTest::newRow("robustness: numbers out of range or not whole")
        << QByteArray(R"({"open_tabs": [{"note_id": "a.md", "top_block": 1e300},
                         {"note_id": "b.md", "top_block": 18446744073709551615},
                         {"note_id": "c.md", "top_block": 2147483648}, {"note_id": "d.md", "top_block": 2.5}],
                         "current_tab": 1.0, "sidebar_width": -40})")
        << "a.md@0 b.md@0 c.md@0 d.md@0 | current -1 | sidebar -";
    // Index 99 is past the single tab, so current is -1. A width of 0 is accepted.
    QTest::newRow("robustness: current tab beyond the list")
        << QByteArray(R"({"open_tabs": [{"note_id": "a.md"}], "current_tab": 99, "sidebar_width": 0})")
        << "a.md@0 | current -1 | sidebar 0";
}
// clang-format on

void TestConfigManager::windowSessionRead()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    VaultFixture fx;
    fx.add(QStringLiteral("config.json"), json);
    // The capture keeps any error lines printed while reading out of the test log.
    CoutCapture out;
    QCOMPARE(describe(ConfigManager(fx.root()).get_window_session()), expected);
}

void TestConfigManager::windowSessionManyTabs()
{
    VaultFixture fx;
    QByteArray tabs;
    // The loop builds 5000 tab objects named n0.md to n4999.md, comma-separated.
    for (int n = 0; n < 5000; ++n)
        tabs += QByteArray(n ? "," : "") + "{\"note_id\": \"n" + QByteArray::number(n) + ".md\"}";
    fx.add(QStringLiteral("config.json"), "{\"open_tabs\": [" + tabs + "], \"current_tab\": 4000}");
    const WindowSession session = ConfigManager(fx.root()).get_window_session();
    // The list is cut to the first max_tabs entries, so the last tab kept is n(max_tabs-1).md.
    QCOMPARE(session.tabs.size(), WindowSession::max_tabs);
    QCOMPARE(session.tabs.last().note_id, QStringLiteral("n%1.md").arg(WindowSession::max_tabs - 1));
    // The test expects -1 for current_tab 4000, so that index must fall outside the kept tabs.
    QCOMPARE(session.current, -1);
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
            // The file-size limit equals the current file's size. The new content, which adds a
            // 200-character value, cannot be fully written while the limit is in effect. The limit
            // ends with this inner scope, before the results are read.
            FileSizeLimit limit(rlim_t(before.size()));
            limited = limit.active();
            saved = config.save_config(QStringLiteral("last_opened_note"), QString(200, QLatin1Char('n')));
        }
        printed = out.text();
    }
    // Checking that the limit took effect keeps the test from passing when no write was ever
    // blocked.
    QVERIFY(limited);
    QVERIFY(!saved);
    QVERIFY2(printed.startsWith(QStringLiteral("Error saving config: ")), qPrintable(printed));
    // The failed save leaves the earlier bytes on disk untouched.
    QCOMPARE(VaultFixture::read_file(config.config_path()), before);
    // The new value stays in memory even though it never reached disk.
    QCOMPARE(config.get(QStringLiteral("last_opened_note")), std::optional<QString>(QString(200, QLatin1Char('n'))));
}

namespace {

// What the entry at `path` is, for comparing a set-aside entry with the original.
QString kind_of(const QString &path)
{
    struct stat info;
    // lstat does not follow links, so a link is reported as itself with its target, not as
    // whatever it points to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    // Regular files are compared by the SHA-256 of their bytes, so a set-aside copy matches only
    // if its content is identical.
    return QStringLiteral("file ")
        + QString::fromLatin1(
               QCryptographicHash::hash(VaultFixture::read_file(path), QCryptographicHash::Sha256).toHex());
}

} // namespace

// clang-format off
void TestConfigManager::hostileConfig_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("theme"); // what the settings read, "" for nothing
    QTest::newRow("robustness: link to a file outside the vault") << "outside-link" << "";
    // Only a link to an ordinary file inside the vault is read, giving the Light theme from
    // otro/tema.json.
    QTest::newRow("robustness: link to a file inside the vault") << "inside-link" << "Light";
    // The linked file is 3 MB of spaces, inside the vault but still not read.
    QTest::newRow("robustness: link to a huge file inside the vault") << "inside-large-link" << "";
    QTest::newRow("robustness: named pipe") << "fifo" << "";
    QTest::newRow("robustness: folder") << "folder" << "";
    QTest::newRow("robustness: one string over 1 MB") << "large" << "";
    QTest::newRow("robustness: nested 100,000 deep") << "deep" << "";
    QTest::newRow("robustness: array") << "array" << "";
    QTest::newRow("robustness: ill-formed UTF-8") << "utf8" << "";
}
// clang-format on

void TestConfigManager::hostileConfig()
{
    QFETCH(QString, form);
    QFETCH(QString, theme);
    VaultFixture fx;
    const QString config_path = fx.path(QStringLiteral("config.json"));
    const QString outside = fx.outside(QStringLiteral("ajeno.json"));
    // This file lies outside the vault. Its Dracula theme must not be read, and its bytes must not
    // change.
    VaultFixture::write_file(outside, "{\"theme\": \"Dracula\"}");
    fx.add(QStringLiteral("otro/tema.json"), "{\"theme\": \"Light\"}");
    if (form == QLatin1String("outside-link"))
        QVERIFY(QFile::link(outside, config_path));
    else if (form == QLatin1String("inside-link"))
        QVERIFY(QFile::link(QStringLiteral("otro/tema.json"), config_path));
    else if (form == QLatin1String("inside-large-link")) {
        fx.add(QStringLiteral("video.json"), QByteArray(3 * 1024 * 1024, ' '));
        QVERIFY(QFile::link(QStringLiteral("video.json"), config_path));
    } else if (form == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(config_path).constData(), 0644), 0);
    else if (form == QLatin1String("folder"))
        fx.add(QStringLiteral("config.json/"));
    else if (form == QLatin1String("large"))
        fx.add(QStringLiteral("config.json"), "{\"theme\": \"" + QByteArray(1100000, 'a') + "\"}");
    else if (form == QLatin1String("deep"))
        fx.add(QStringLiteral("config.json"), "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    else if (form == QLatin1String("array"))
        fx.add(QStringLiteral("config.json"), "[{\"theme\": \"Light\"}]");
    else if (form == QLatin1String("utf8"))
        fx.add(QStringLiteral("config.json"), "{\"theme\": \"\xC3\x28\"}");
    // The kinds recorded before loading are compared after the saves, to show what was kept aside
    // and what was left alone.
    const QString original = kind_of(config_path);
    const QString outside_before = kind_of(outside);
    const QString inside_before = kind_of(fx.path(QStringLiteral("otro/tema.json")));

    CoutCapture out;
    ConfigManager config(fx.root()); // returns: nothing blocks or recurses without bound
    // An empty expected theme means nothing was read from the hostile file.
    QCOMPARE(config.get(QStringLiteral("theme")).value_or(QString()), theme);
    // Every row prints a loading error, even the inside-link row whose theme is read.
    QVERIFY2(out.text().contains(QStringLiteral("Error loading config: ")), qPrintable(out.text()));
    QVERIFY(config.save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md")));

    // A regular file of the vault now; what was there is kept aside as it
    // was, once; nothing outside the vault (nor what a link led to) changed.
    QCOMPARE(kind_of(config_path).section(QLatin1Char(' '), 0, 0), QStringLiteral("file"));
    QVERIFY(VaultFixture::read_file(config_path).contains("\"last_opened_note\": \"a.md\""));
    // The size bound shows that none of the huge or deeply nested content was carried into the new
    // file.
    QVERIFY(VaultFixture::read_file(config_path).size() < 1000);
    // The .bak entry has the same kind as the original: the same link target, a fifo, a folder, or
    // a file with the same hash.
    QCOMPARE(kind_of(fx.path(QStringLiteral("config.json.bak"))), original);
    QCOMPARE(kind_of(outside), outside_before);
    QCOMPARE(kind_of(fx.path(QStringLiteral("otro/tema.json"))), inside_before);
    // A second save must neither touch the first .bak nor start a numbered one.
    QVERIFY(config.save_config(QStringLiteral("theme"), QStringLiteral("Dark")));
    QCOMPARE(kind_of(fx.path(QStringLiteral("config.json.bak"))), original);
    QCOMPARE(kind_of(fx.path(QStringLiteral("config.json.bak.2"))), QStringLiteral("missing"));
}

// The test runs with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConfigManager)
#include "test_config_manager.moc"
