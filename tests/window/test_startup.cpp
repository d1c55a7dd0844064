/*
 * Runs StartupSequence inside the application's event loop to check the first-run path: cancelling
 * the setup dialog, choosing a draft vault, and the Spanish texts installed for Qt's own widgets.
 * The sequence runs under QCoreApplication::exec, so the tests act only through timers that look
 * for the active modal SetupDialog every 20 ms. run_until tells the cases apart by exit code: 42
 * when its own poll ends the loop, -1 on its 60 s timeout, or whatever the startup passes when it
 * exits the loop itself.
 */
#include "dialogs/setup_dialog.h"
#include "window/main_window.h"
#include "window/startup_sequence.h"

#include "support/cout_capture.h"
#include "support/scoped_env.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cancelledFirstRunEndsWithZero();
    void draftChoiceOpensTheWindow();
    void qtsOwnWindowsSpeakSpanish();
};

namespace {

// Runs the event loop until `done` holds (checked every 20 ms) or the
// application exits; returns the loop's exit code.
template <typename Done> int run_until(Done done)
{
    QTimer poll;
    // Exit code 42 marks "done held", as distinct from the timeout's -1 or an exit made by the
    // startup.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (done())
            QCoreApplication::exit(42);
    });
    poll.start(20);
    // Both timers use `poll` as context, so they are dropped when run_until returns and cannot end
    // a later loop.
    QTimer::singleShot(60000, &poll, [] { QCoreApplication::exit(-1); });
    return QCoreApplication::exec();
}

void prepare_settings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
    QSettings().clear();
}

} // namespace

void TestStartup::cancelledFirstRunEndsWithZero()
{
    prepare_settings();
    CoutCapture out;
    StartupSequence startup;
    startup.start();
    QTimer reject;
    connect(&reject, &QTimer::timeout, &reject, [] {
        if (auto *dialog = qobject_cast<SetupDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    reject.start(20);
    // `done` never holds, so a 0 can only come from the startup ending the loop itself after the
    // dialog is rejected.
    QCOMPARE(run_until([] { return false; }), 0);
    QVERIFY(startup.main_window() == nullptr);
    // Leaves quitOnLastWindowClosed true for the test functions that run after this one in the
    // same application.
    QApplication::setQuitOnLastWindowClosed(true);
}

void TestStartup::draftChoiceOpensTheWindow()
{
    prepare_settings();
    QTemporaryDir temp;
    const ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    CoutCapture out;
    StartupSequence startup;
    startup.start();
    QTimer choose;
    connect(&choose, &QTimer::timeout, &choose, [] {
        if (auto *dialog = qobject_cast<SetupDialog *>(QApplication::activeModalWidget()))
            dialog->start_draft_mode();
    });
    choose.start(20);
    // 42 means the poll saw the main window visible before the 60 s timeout.
    QCOMPARE(run_until([&] { return startup.main_window() && startup.main_window()->isVisible(); }), 42);

    MainWindow *window = startup.main_window();
    QCOMPARE(window->windowTitle(), QStringLiteral("Nodra - Borrador"));
    QVERIFY(window->is_draft());
    QVERIFY(QFileInfo(window->vault_path()).path() == temp.path());
    QVERIFY(QFileInfo(window->vault_path()).fileName().startsWith(QLatin1String("nodra_draft_")));
    // A draft is never remembered: the next start asks again.
    QCOMPARE(QSettings().value(QStringLiteral("last_vault_path"), QString()).toString(), QString());
    // The draft vault starts empty, so the window is ready without a scan.
    QVERIFY(out.text().contains(QLatin1String("DEBUG: No notes found in vault. Ready immediately.")));
    QVERIFY(QApplication::quitOnLastWindowClosed());
}

void TestStartup::qtsOwnWindowsSpeakSpanish()
{
    StartupSequence::install_spanish_qt_texts(*qApp);

    QLineEdit field;
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList entries;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    }
    QCOMPARE(entries.join(QLatin1String(", ")),
             QStringLiteral("Deshacer, Rehacer, Cortar, Copiar, Pegar, Borrar, Seleccionar todo"));

    QFileDialog dialog;
    // Qt's own widget dialog rather than the platform's, so its buttons and labels exist as child
    // widgets to read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    QStringList buttons;
    for (const QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
        buttons << button->text().remove(QLatin1Char('&'));
    // Sorted so the order of the child widgets does not matter; the labels below are sorted for
    // the same reason.
    buttons.sort();
    QStringList labels;
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            labels << label->text().remove(QLatin1Char('&'));
    }
    labels.sort();
    QCOMPARE(buttons.join(QLatin1String(", ")) + QLatin1String(" | ") + labels.join(QLatin1String(", ")),
             QStringLiteral("Cancelar, Guardar | Ficheros de tipo:, Nombre de fichero:, Ver en:"));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
