/*
 * Tests crash recovery across restarts. Either a child program types into a note and is killed, or
 * RecoveryStore copies are written directly. A fresh MainWindow is then started on the same vault
 * through Session, while DialogAnswers records the recovery offer and answers it. The checks cover
 * when the offer appears, which notes it lists and what each answer leaves in the store. They also
 * check that a note's file changes only on save. Copies for a vault that was not open at start-up
 * are offered only when that vault is opened.
 */
#include "dialogs/recovery_dialog.h"
#include "editor/note_editor.h"
#include "storage/config_manager.h"
#include "storage/recovery_store.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

// Edits typed into a note survive the process being killed: the next start
// on the same vault and settings offers them.
class TestCrashRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void recoversAfterKill();
    void offerAnswers_data();
    void offerAnswers();
    void offeredWhenAnotherVaultIsOpened();
};

namespace {

// Types `text` into the vault's note in a child process and kills it with
// SIGKILL once the recovery copy is on disk.
bool type_and_kill(const QString &vault, const QString &text)
{
    QProcess child;
    // The child program's path comes from a compile-time macro.
    child.setProgram(QStringLiteral(NODRA_RECOVERY_CHILD));
    child.setArguments({vault, text});
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start();
    if (!child.waitForStarted(10000))
        return false;
    QByteArray out;
    // Output is accumulated because the marker may arrive split across reads. The loop also stops
    // if the child exits or stays silent for 30 s.
    while (!out.contains("LISTO") && child.state() == QProcess::Running && child.waitForReadyRead(30000))
        out += child.readAllStandardOutput();
    const bool ready = out.contains("LISTO");
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    // Success needs both the marker and a crash exit. A child that had already exited on its own
    // would report a normal exit.
    return ready && child.exitStatus() == QProcess::CrashExit;
}

struct Session
{
    // Declared before window, so it is constructed first and is in place while the window is
    // built.
    CoutCapture out;
    std::unique_ptr<MainWindow> window;

    explicit Session(const QString &vault)
        : window(std::make_unique<MainWindow>(vault, false, MainWindow::Tray::None))
    {
    }
    bool loaded()
    {
        // The spy exists before preload starts, so a ready emitted during preload is still caught.
        QSignalSpy ready(window.get(), &MainWindow::ready);
        window->preload_initial_state();
        return ready.wait(20000);
    }
    bool shown()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // Short-circuits: the window is not shown if loading failed or timed out.
    bool ready() { return loaded() && shown(); }
};

} // namespace

void TestCrashRecovery::initTestCase()
{
    // The same settings and data folders as the child's, which is the app.
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
}

void TestCrashRecovery::recoversAfterKill()
{
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    // Makes start-up open a.md, so the recovered text lands in that note's existing tab.
    ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    QVERIFY(type_and_kill(vault.root(), QStringLiteral(" y dos, escrito antes del fallo")));
    // The kill left only the recovery copy; the note's file still has its old text.
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("a.md"))), QByteArray("uno"));

    Session next(vault.root());
    // Installed before loading so that it is already answering when the offer appears.
    DialogAnswers dialogs({press(QStringLiteral("Recuperar"))});
    QVERIFY(next.loaded());
    // While start-up still shows its splash, nothing is asked.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(dialogs.seen.size(), 0);
    QVERIFY(next.shown());
    QTRY_COMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Recuperar cambios no guardados"));
    // The offer lists notes by name without the .md suffix, one bullet each.
    QVERIFY(dialogs.seen.first().message.contains(QStringLiteral("• a")));

    TabbedEditorArea *tabs = next.window->tabbed_editor();
    QTRY_COMPARE(tabs->current_note_id(), QStringLiteral("a.md"));
    EditorArea *pane = tabs->get_current_editor();
    QTRY_VERIFY(!pane->is_loading());
    QTRY_COMPARE(pane->text_editor()->to_markdown(), QStringLiteral("uno y dos, escrito antes del fallo"));
    QVERIFY(pane->has_unsaved_changes());
    QCOMPARE(tabs->count(), 1); // the note already open took the text in its own tab
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("a.md"))), QByteArray("uno"));

    // Saving keeps the text and lets the copy go.
    QCOMPARE(pane->save(), EditorArea::SaveOutcome::Saved);
    QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("a.md"))),
             QByteArray("uno y dos, escrito antes del fallo"));
    // Polled, since the copy may be removed after save has returned.
    QTRY_VERIFY(RecoveryStore().entries_for(vault.root()).isEmpty());
}

void TestCrashRecovery::offerAnswers_data()
{
    QTest::addColumn<QString>("answer"); // a button, or empty for Escape
    QTest::addColumn<int>("copies_left");
    QTest::addColumn<bool>("note_deleted");
    // copies_left counts only the copies for a and b. The copy for c holds the same text as its
    // file, so it is neither offered nor left in the store.
    QTest::newRow("nominal: Descartar removes the copies") << "Descartar" << 0 << false;
    QTest::newRow("nominal: closing the offer keeps them for later") << "" << 2 << false;
    // Recovering keeps both copies, because the recovered text is still unsaved.
    QTest::newRow("nominal: a deleted note is offered and made only when saved") << "Recuperar" << 2 << true;
}

void TestCrashRecovery::offerAnswers()
{
    QFETCH(QString, answer);
    QFETCH(int, copies_left);
    QFETCH(bool, note_deleted);
    VaultFixture vault;
    vault.add(QStringLiteral("a.md"), "uno");
    vault.add(QStringLiteral("b.md"), "dos");
    vault.add(QStringLiteral("c.md"), "igual");
    ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("c.md"));
    const RecoveryStore store;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(store.write(vault.root(), QStringLiteral("a.md"), QStringLiteral("uno cambiado"), now).ok());
    QVERIFY(store.write(vault.root(), QStringLiteral("b.md"), QStringLiteral("dos cambiado"), now).ok());
    QVERIFY(store.write(vault.root(), QStringLiteral("c.md"), QStringLiteral("igual"), now).ok()); // nothing lost
    if (note_deleted)
        QVERIFY(QFile::remove(vault.path(QStringLiteral("b.md"))));

    Session next(vault.root());
    // An empty answer scripts no button, which is the Escape row.
    DialogAnswers dialogs(answer.isEmpty() ? QList<DialogStep>{} : QList<DialogStep>{press(answer)});
    QVERIFY(next.ready());
    QTRY_COMPARE(dialogs.seen.size(), 1);
    // a and b are listed in that order, each on its own line.
    QVERIFY(dialogs.seen.first().message.contains(QStringLiteral("• a\n• b\n")));
    QVERIFY(!dialogs.seen.first().message.contains(QStringLiteral("• c")));
    QTRY_COMPARE(store.entries_for(vault.root()).size(), copies_left);
    if (note_deleted) {
        TabbedEditorArea *tabs = next.window->tabbed_editor();
        QTRY_COMPARE(tabs->current_note_id(), QStringLiteral("b.md"));
        EditorArea *pane = tabs->get_current_editor();
        QTRY_COMPARE(pane->text_editor()->to_markdown(), QStringLiteral("dos cambiado"));
        // Recovery alone does not recreate the deleted file; only the save below writes it.
        QVERIFY(!QFileInfo::exists(vault.path(QStringLiteral("b.md"))));
        QCOMPARE(pane->save(), EditorArea::SaveOutcome::Saved);
        QCOMPARE(VaultFixture::read_file(vault.path(QStringLiteral("b.md"))), QByteArray("dos cambiado"));
    }
}

void TestCrashRecovery::offeredWhenAnotherVaultIsOpened()
{
    // Edits left in a vault that was not open at start-up wait for it.
    VaultFixture first;
    first.add(QStringLiteral("a.md"), "uno");
    VaultFixture second;
    second.add(QStringLiteral("b.md"), "dos");
    ConfigManager(first.root()).save_config(QStringLiteral("last_opened_note"), QStringLiteral("a.md"));
    const RecoveryStore store;
    QVERIFY(store
                .write(second.root(), QStringLiteral("b.md"), QStringLiteral("dos cambiado"),
                       QDateTime::currentDateTimeUtc())
                .ok());

    Session next(first.root());
    // No scripted answers, so any dialog shown would be recorded and fail the count below.
    DialogAnswers dialogs;
    QVERIFY(next.ready());
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(dialogs.seen.size(), 0);

    QVERIFY(next.window->open_vault(second.root()));
    QTRY_COMPARE(dialogs.seen.size(), 1);
    QVERIFY(dialogs.seen.first().message.contains(QStringLiteral("• b")));
    // Seeing the offer without answering it leaves the copy in the store.
    QCOMPARE(store.entries_for(second.root()).size(), 1);
}

QTEST_MAIN(TestCrashRecovery)
#include "test_crash_recovery.moc"
