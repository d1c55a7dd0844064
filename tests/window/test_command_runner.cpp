/*
 * Tests a CommandRunner that shows a QProgressDialog while it runs work, then calls a done
 * callback. Each test starts a run with a cancellable dialog and drives a SteppedWork through its
 * semaphore. It then checks the dialog's label, value and maximum, the done callback, and the
 * work's stop flag. The work is held by a shared_ptr, so the lambda given to run and the test read
 * the same counters. The paths covered are finishing and then starting a second run, pressing the
 * dialog's cancel button, and destroying the window while the work waits.
 */
#include "window/command_runner.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>
#include <semaphore>

namespace {

// Work that reports each step and then waits for the test's go-ahead, so the
// test sees the dialog between steps; while it waits it keeps asking whether
// to go on, and ends as soon as it is told to stop.
struct SteppedWork
{
    // Starts at zero, so every step blocks until the test releases one permit. Permits released
    // ahead of time are kept, up to eight.
    std::counting_semaphore<8> go{0};
    std::atomic<int> steps_done = 0;
    std::atomic<bool> told_to_stop = false;

    void operator()(const CommandRunner::Progress &progress, int total)
    {
        for (int step = 0; step < total; ++step) {
            // Reports the same step every 5 ms until a permit arrives. A false return from
            // progress ends the work before the step is counted, so stopping while waiting at step
            // 0 leaves steps_done at 0.
            do {
                if (!progress(step, total)) {
                    told_to_stop = true;
                    return;
                }
            } while (!go.try_acquire_for(std::chrono::milliseconds(5)));
            steps_done = step + 1;
        }
        // The final report lets the label reach its end state, for example "Paso 3 de 3" when
        // total is 3.
        progress(total, total);
    }
};

CommandRunner::Dialog cancellable_dialog()
{
    // The second string becomes the dialog's accessible name, as reportsReachTheDialog checks.
    CommandRunner::Dialog dialog{QStringLiteral("Trabajo"), QStringLiteral("Progreso del trabajo"),
                                 QStringLiteral("Empezando..."), 0, true};
    // The tests compare against this label: done 1 and total 3 give "Paso 1 de 3".
    dialog.label_for = [](int done, int total) { return QStringLiteral("Paso %1 de %2").arg(done).arg(total); };
    return dialog;
}

} // namespace

class TestCommandRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsReachTheDialog();
    void cancelStopsTheWork();
    void closingTheWindowStopsAndWaits();
};

void TestCommandRunner::reportsReachTheDialog()
{
    QWidget window;
    // The test never deletes the runner. The dialog is later looked up among the window's
    // children.
    auto *runner = new CommandRunner(&window, &window);
    auto work = std::make_shared<SteppedWork>();
    int done_calls = 0;
    runner->run(
        cancellable_dialog(), [work](const CommandRunner::Progress &progress) { (*work)(progress, 3); },
        [&] {
            // The done callback must see the runner already idle and the dialog hidden or gone.
            QVERIFY(!runner->is_running());
            QVERIFY(!window.findChild<QProgressDialog *>() || !window.findChild<QProgressDialog *>()->isVisible());
            ++done_calls;
        });
    // run returns while the work is still waiting for its first go-ahead.
    QVERIFY(runner->is_running());
    auto *dialog = window.findChild<QProgressDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->accessibleName(), QStringLiteral("Progreso del trabajo"));
    // The report comes from the running work, so the label is polled until it matches.
    QTRY_COMPARE(dialog->labelText(), QStringLiteral("Paso 0 de 3"));
    // One permit lets the work finish step 0, set steps_done to 1 and report step 1.
    work->go.release();
    QTRY_COMPARE(dialog->labelText(), QStringLiteral("Paso 1 de 3"));
    QCOMPARE(dialog->value(), 1);
    QCOMPARE(dialog->maximum(), 3);
    // Two permits finish steps 1 and 2. The semaphore keeps both even if the work has not taken
    // the first yet.
    work->go.release();
    work->go.release();
    QTRY_COMPARE(done_calls, 1);
    QCOMPARE(work->steps_done.load(), 3);
    QVERIFY(!work->told_to_stop);

    // The next command can start once the first has ended.
    bool second_done = false;
    // Empty work ends at once; this only checks that the runner accepts a new run.
    runner->run(
        cancellable_dialog(), [](const CommandRunner::Progress &) {}, [&] { second_done = true; });
    QTRY_VERIFY(second_done);
}

void TestCommandRunner::cancelStopsTheWork()
{
    QWidget window;
    auto *runner = new CommandRunner(&window, &window);
    auto work = std::make_shared<SteppedWork>();
    bool done = false;
    runner->run(
        cancellable_dialog(), [work](const CommandRunner::Progress &progress) { (*work)(progress, 5); },
        [&] { done = true; });
    auto *dialog = window.findChild<QProgressDialog *>();
    QTRY_COMPARE(dialog->labelText(), QStringLiteral("Paso 0 de 5"));
    // The cancel button is taken as the first QPushButton found inside the dialog.
    auto *cancel = dialog->findChild<QPushButton *>();
    QCOMPARE(cancel->text(), QStringLiteral("Cancelar"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The label changes on the click itself, before the work has noticed the stop.
    QCOMPARE(dialog->labelText(), QStringLiteral("Cancelando..."));
    QTRY_VERIFY(done);
    QVERIFY(work->told_to_stop);
    // The stop came while the work was waiting for step 0's go-ahead, so no step was counted.
    QCOMPARE(work->steps_done.load(), 0);
    // After a cancelled run the dialog is removed from the window, not just hidden.
    QTRY_VERIFY(!window.findChild<QProgressDialog *>());
}

void TestCommandRunner::closingTheWindowStopsAndWaits()
{
    // Held by unique_ptr so the window can be destroyed mid-run with reset.
    auto window = std::make_unique<QWidget>();
    auto *runner = new CommandRunner(window.get(), window.get());
    auto work = std::make_shared<SteppedWork>();
    bool done = false;
    runner->run(
        cancellable_dialog(), [work](const CommandRunner::Progress &progress) { (*work)(progress, 5); },
        [&] { done = true; });
    QTRY_VERIFY(window->findChild<QProgressDialog *>()->labelText() == QStringLiteral("Paso 0 de 5"));
    // The work never gets its go-ahead: only the runner's stop can end it,
    // and the window's destruction returns only once it has ended.
    window.reset();
    // Checked straight after reset, without polling. The stop has already reached the work, and
    // the done callback was not called.
    QVERIFY(work->told_to_stop);
    QCOMPARE(work->steps_done.load(), 0);
    QVERIFY(!done);
}

QTEST_MAIN(TestCommandRunner)
#include "test_command_runner.moc"
