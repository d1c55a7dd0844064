// A session that types into a note and is then killed: it opens the real
// window on the vault given, types the text given at the end of the note,
// prints "LISTO" once the recovery copy is on disk, and waits to be killed.
//
// Usage: recovery_child VAULT TEXT

#include "editor/note_editor.h"
#include "storage/recovery_store.h"
#include "tabs/tabbed_editor_area.h"
#include "window/main_window.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("NodraApp"));
    app.setApplicationName(QStringLiteral("Nodra"));
    if (argc != 3)
        return 2;
    const QString vault = QString::fromLocal8Bit(argv[1]);
    const QString text = QString::fromLocal8Bit(argv[2]);

    MainWindow window(vault, false, MainWindow::Tray::None);
    QSignalSpy ready(&window, &MainWindow::ready);
    window.preload_initial_state();
    if (!ready.wait(20000))
        return 3;
    window.show();
    NoteEditor *editor = window.tabbed_editor()->text_editor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, text);

    const RecoveryStore store;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (store.entries_for(vault).isEmpty())
            return;
        poll.stop();
        std::printf("LISTO\n");
        std::fflush(stdout);
    });
    poll.start(50);
    return app.exec();
}
