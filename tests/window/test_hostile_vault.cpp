/*
 * Starts the real MainWindow over vaults built to mislead it, then checks that it still opens a.md
 * and writes nothing outside the vault. The hostile files are a config.json that is a symlink to
 * an outside file, a named pipe, or JSON nested 100,000 levels deep. Other cases use a remembered
 * note that points outside and a saved geometry larger than any screen. The last case checks that
 * one left click on the first search result opens it. start() creates the window, preloads its
 * state and shows it.
 */
#include "models/note_item.h"
#include "sidebar/search_manager.h"
#include "sidebar/sidebar.h"
#include "storage/config_manager.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

QByteArray checksum(const QString &path)
{
    // A SHA-256 hex digest of the file's bytes lets the outside file be compared before and after
    // the run.
    return QCryptographicHash::hash(VaultFixture::read_file(path), QCryptographicHash::Sha256).toHex();
}

// Starts the real window on `root` and waits until its first note is shown.
bool start(std::unique_ptr<MainWindow> &window, const QString &root)
{
    window = std::make_unique<MainWindow>(root, false, MainWindow::Tray::None);
    // The spy is made before preloading, so a ready signal emitted during preload_initial_state is
    // caught and no wait is needed.
    QSignalSpy ready(window.get(), &MainWindow::ready);
    window->preload_initial_state();
    if (ready.isEmpty() && !ready.wait())
        return false;
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

} // namespace

// A vault from someone else may hold files made to harm: the window starts,
// writes nothing outside the vault and opens nothing outside it.
class TestHostileVault : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsOverHostileConfig_data();
    void startsOverHostileConfig();
    void rememberedGeometryFitsTheScreen();
    void firstSearchResultOpensWithOneClick();
};

void TestHostileVault::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so these runs leave the user's own ones
    // alone.
    QStandardPaths::setTestModeEnabled(true);
}

// clang-format off
void TestHostileVault::startsOverHostileConfig_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("robustness: config.json links outside") << "link";
    QTest::newRow("robustness: config.json is a named pipe") << "fifo";
    QTest::newRow("robustness: config.json nested 100,000 deep") << "deep";
    QTest::newRow("robustness: last note names a file outside") << "outside-note";
}
// clang-format on

void TestHostileVault::startsOverHostileConfig()
{
    QFETCH(QString, form);
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    const QString outside = vault.outside(QStringLiteral("ajeno.txt"));
    VaultFixture::write_file(outside, "{\"last_opened_note\": \"a.md\"}");
    const QString config = vault.path(QStringLiteral("config.json"));
    if (form == QLatin1String("link"))
        QVERIFY(QFile::link(outside, config));
    else if (form == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0644), 0);
    else if (form == QLatin1String("deep"))
        vault.add(QStringLiteral("config.json"), "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}");
    else
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), outside);
    const QByteArray outside_before = checksum(outside);

    CoutCapture out;
    std::unique_ptr<MainWindow> window;
    QVERIFY(start(window, vault.root()));
    // In every form the window falls back to the vault's own note.
    QCOMPARE(window->tabbed_editor()->current_note_id(), QStringLiteral("a.md"));
    QVERIFY(window->close());
    window.reset();
    QCOMPARE(checksum(outside), outside_before);
    // No backup copy may appear next to the outside file.
    QVERIFY(!QFileInfo::exists(vault.outside(QStringLiteral("ajeno.txt.bak"))));
    // A symlink or pipe must have been replaced by a regular file, and the deep JSON must not have
    // been written back at its full size.
    QVERIFY(QFileInfo(config).isFile() && !QFileInfo(config).isSymLink());
    QVERIFY(VaultFixture::read_file(config).size() < 100000);
}

void TestHostileVault::rememberedGeometryFitsTheScreen()
{
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    {
        // A geometry far larger than any screen, as a file could hold it.
        QMainWindow huge;
        // 32767 by 32767 at offset 30000 lies far beyond the screen.
        huge.setGeometry(30000, 30000, 32767, 32767);
        ConfigManager(vault.root()).set_window_state(huge.saveGeometry(), QByteArray());
    }
    CoutCapture out;
    std::unique_ptr<MainWindow> window;
    QVERIFY(start(window, vault.root()));
    const QRect available = window->screen()->availableGeometry();
    // On failure the message prints the window's actual position and size.
    QVERIFY2(available.contains(window->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(window->x())
                            .arg(window->y())
                            .arg(window->width())
                            .arg(window->height())));
}

void TestHostileVault::firstSearchResultOpensWithOneClick()
{
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    vault.add(QStringLiteral("b.md"), "buscado aquí");
    vault.add(QStringLiteral("c.md"), "también buscado");
    ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    CoutCapture out;
    std::unique_ptr<MainWindow> window;
    QVERIFY(start(window, vault.root()));
    QSignalSpy shown(window->search(), &SearchManager::results_shown);
    window->search()->get_widget()->setText(QStringLiteral("buscado"));
    QVERIFY(shown.wait());
    QTreeView *view = window->sidebar()->tree_view();
    // Row 0 of the tree model is the first result while search results are shown.
    const QModelIndex first = view->model()->index(0, 0);
    QVERIFY(first.isValid());
    const QString wanted = window->sidebar()->item_at(first)->note_id();
    // A single click, not a double click, must open the note.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    QTRY_COMPARE(window->tabbed_editor()->current_note_id(), wanted);
}

QTEST_MAIN(TestHostileVault)
#include "test_hostile_vault.moc"
