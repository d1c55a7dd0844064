#pragma once

#include "dialogs/modern_dialog.h"
#include "dialogs/modern_input.h"
#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/selection_marker_delegate.h"
#include "sidebar/sidebar.h"
#include "storage/file_manager.h"
#include "theme/themes.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

// What the sidebar's tests share: a small vault with a shown Sidebar over it,
// the dialogs' answers, and readable snapshots of the disk and the tree.

using Command = std::function<void(Sidebar &)>;
using Pairs = QList<QPair<QString, QString>>;

// Data rows name the command under test, so one table can drive all of them.
inline Command command_named(const QString &name)
{
    using Place = Sidebar::Place;
    using Kind = Sidebar::Kind;
    const auto add = [](Place place, Kind kind) {
        return Command([place, kind](Sidebar &sidebar) { sidebar.add_item(place, kind); });
    };
    static const QHash<QString, Command> commands{
        {QStringLiteral("add_root_note"), add(Place::Root, Kind::Note)},
        {QStringLiteral("add_root_folder"), add(Place::Root, Kind::Folder)},
        {QStringLiteral("add_sibling_note"), add(Place::Beside, Kind::Note)},
        {QStringLiteral("add_sibling_folder"), add(Place::Beside, Kind::Folder)},
        {QStringLiteral("add_child_note"), add(Place::Inside, Kind::Note)},
        {QStringLiteral("add_child_folder"), add(Place::Inside, Kind::Folder)},
        {QStringLiteral("rename_note_dialog"), &Sidebar::rename_note_dialog},
        {QStringLiteral("delete_note"), &Sidebar::delete_note},
    };
    return commands.value(name);
}

// Key events carrying the text itself: QTest::keyClicks only knows ASCII,
// and the names under test have accents.
inline void type_into(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent key_press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &key_press);
        QKeyEvent key_release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &key_release);
    }
}

// Replaces the field's text by typing, then presses "Aceptar". Text with
// control characters (a NUL, a line break) cannot be typed: it is put in
// as a paste would.
inline DialogStep type_and_accept(const QString &text)
{
    return [text](ModernDialog &dialog) {
        if (auto *input = qobject_cast<ModernInput *>(&dialog)) {
            input->input()->clear();
            const bool pasted
                = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
            if (pasted)
                input->input()->setText(text);
            else
                type_into(input->input(), text);
        }
        press(QStringLiteral("Aceptar"))(dialog);
    };
}

// A null text stands for a dialog that the user cancels.
inline DialogStep answer(const QString &text)
{
    return text.isNull() ? press(QStringLiteral("Cancelar")) : type_and_accept(text);
}

// Everything under the vault, folders with a trailing "/", so a test can see
// exactly what a command changed on disk.
inline QStringList listing(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    entries.sort();
    return entries;
}

// The model's ids in a fixed order, so two snapshots compare equal.
inline QStringList ids_of(const NoteTreeModel *model)
{
    QStringList ids = model->note_items().keys();
    ids.sort();
    return ids;
}

inline QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

// The folder part of an id, to check where a new row was put.
inline QString parent_of(const QString &id)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : id.left(slash);
}

// Sends the press itself to the viewport: QTest's window-level press would
// also open the real context menu, whose exec() would block the test.
inline void press_on_viewport(QTreeView *view, QPoint pos, Qt::MouseButton button)
{
    QWidget *viewport = view->viewport();
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// The entries of a menu as a user reads them, separators as "-".
inline QStringList entries_of(const QMenu &menu)
{
    QStringList entries;
    for (const QAction *action : menu.actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

// Menu entries are run by their text, as a user picks them.
inline QAction *action_named(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// What the context menu offers, written out once for the tables below.
inline const QStringList folder_menu{"Cambiar nombre", "Crear nota en esta carpeta", "Crear subcarpeta", "Eliminar"};
inline const QStringList note_menu{"Cambiar nombre",
                                   "Crear nota (mismo nivel)",
                                   "Crear carpeta (mismo nivel)",
                                   "Eliminar",
                                   "-",
                                   "Abrir en nueva pestaña",
                                   "-",
                                   "Exportar a PDF"};
inline const QStringList empty_space_menu{"Crear nota raíz", "Crear carpeta raíz"};

// A small vault and a shown Sidebar over it. Root order: Archivo, images
// (made by the store), Proyectos, Diario, foto.png, Ideas; Proyectos holds
// Viejos, Ideas and Tareas.
class SidebarFixture
{
public:
    SidebarFixture()
    {
        for (const char *path : {"Diario.md", "Ideas.md", "foto.png", "Proyectos/Tareas.md", "Proyectos/Ideas.md",
                                 "Proyectos/Viejos/", "Archivo/"})
            vault.add(QString::fromUtf8(path), "texto");
        fm = std::make_unique<FileManager>(vault.root());
        sidebar = std::make_unique<Sidebar>(fm.get());
        // Deleting here is the permanent delete; the trash has tests of its own.
        sidebar->set_has_trash([](const QString &) { return false; });
        sidebar->resize(320, 480);
        sidebar->show();
    }

    // Waits until the window is up and active, then leaves no row current:
    // activation may have given the view a current row on focus-in.
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(sidebar.get()))
            return false;
        sidebar->tree_view()->selectionModel()->clearCurrentIndex();
        sidebar->tree_view()->clearSelection();
        return true;
    }

    QTreeView *view() const { return sidebar->tree_view(); }
    NoteTreeModel *model() const { return sidebar->model(); }

    // The view's index of a listed id: invalid when its folder was never listed.
    QModelIndex index_of(const QString &id) const
    {
        NoteItem *item = model()->note_items().value(id);
        return item ? item->index() : QModelIndex();
    }

    // Expands every folder on the way to `id`, and `id` itself when asked.
    void reveal(const QString &id, bool itself = false)
    {
        QStringList parts = id.split(QLatin1Char('/'));
        if (!itself)
            parts.removeLast();
        QString path;
        for (const QString &part : parts) {
            path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
            view()->expand(index_of(path));
        }
    }

    // Makes a row current as the user would (an empty id: no current row).
    void make_current(const QString &id)
    {
        if (id.isEmpty())
            view()->selectionModel()->clearCurrentIndex();
        else
            view()->setCurrentIndex(index_of(id));
    }

    // The current row as an id, so failures print something readable.
    QString current_id() const
    {
        const NoteItem *item = sidebar->item_at(view()->currentIndex());
        return item ? item->note_id() : QStringLiteral("<none>");
    }

    // What a click at `pos` would hit, to check a position before using it.
    QString id_at(QPoint pos) const
    {
        const NoteItem *item = sidebar->item_at(view()->indexAt(pos));
        return item ? item->note_id() : QString();
    }

    // Where a user clicks a row, and where nothing is.
    QPoint center_of(const QString &id) const { return view()->visualRect(index_of(id)).center(); }
    QPoint empty_space() const { return QPoint(5, view()->viewport()->height() - 5); }

    CoutCapture out;
    VaultFixture vault;
    std::unique_ptr<FileManager> fm;
    std::unique_ptr<Sidebar> sidebar;
};

// The folders the view shows expanded, sorted.
inline QStringList expanded_ids(const SidebarFixture &f)
{
    QStringList ids;
    for (auto it = f.model()->note_items().cbegin(); it != f.model()->note_items().cend(); ++it) {
        if (it.value()->is_folder() && f.view()->isExpanded(f.index_of(it.key())))
            ids << it.key();
    }
    ids.sort();
    return ids;
}

// Each test case runs with settings of its own, empty at the start.
inline void use_test_settings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
    QSettings().clear();
}
