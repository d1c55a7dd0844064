#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

// Runs `act` on the dialog once its modal event loop is up. Whatever `act`
// does must end the dialog; checks belong after the entry point returns.
template <typename Dialog> void when_open(std::function<void(Dialog &)> act)
{
    QTimer::singleShot(0, qApp, [act = std::move(act)] {
        QWidget *modal = QApplication::activeModalWidget();
        const QPointer<Dialog> dialog = qobject_cast<Dialog *>(modal);
        if (!dialog) {
            if (modal)
                modal->close();
            QFAIL("the expected dialog is not the open modal one");
        }
        // Keys go where a user's would only once the window has the focus.
        if (!QTest::qWaitForWindowActive(dialog)) {
            dialog->done(-1);
            QFAIL("the dialog never became the active window");
        }
        act(*dialog);
        if (dialog && dialog->isVisible()) {
            dialog->done(-1); // a failing test must not hang in the nested loop
            QFAIL("the dialog stayed open");
        }
    });
}
