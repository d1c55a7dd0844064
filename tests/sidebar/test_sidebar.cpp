/*
 * Qt Test cases that drive a real Sidebar over a small vault on disk and check three things after
 * each command: the disk listing, the ids the model has listed, and the signals the sidebar emits.
 * Each test builds a Fixture, which creates the vault, a FileManager and a shown Sidebar, and
 * calls ready() before any interaction. Modal dialogs are answered by DialogStep callbacks passed
 * to a DialogAnswers object; it must exist before the command runs, and it records in `seen` every
 * dialog that opened. Data-driven tests name the Sidebar command under test by a string, which
 * command_named turns into a member-function pointer. Mouse presses are sent straight to the
 * view's viewport, and context menus are built without being executed, so no event loop blocks.
 */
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
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using Command = void (Sidebar::*)();
using Pairs = QList<QPair<QString, QString>>;

// Data rows name the command under test, so one table can drive all of them.
Command command_named(const QString &name)
{
    // Built once, on the first call, and shared by every later lookup. The keys are exactly the
    // strings used in the `command` columns of the data tables.
    static const QHash<QString, Command> commands{
        {QStringLiteral("add_root_note"), &Sidebar::add_root_note},
        {QStringLiteral("add_root_folder"), &Sidebar::add_root_folder},
        {QStringLiteral("add_sibling_note"), &Sidebar::add_sibling_note},
        {QStringLiteral("add_sibling_folder"), &Sidebar::add_sibling_folder},
        {QStringLiteral("add_child_note"), &Sidebar::add_child_note},
        {QStringLiteral("add_child_folder"), &Sidebar::add_child_folder},
        {QStringLiteral("rename_note_dialog"), &Sidebar::rename_note_dialog},
        {QStringLiteral("delete_note"), &Sidebar::delete_note},
    };
    // For a name not in the table, value() returns a null member pointer. Calling through it would
    // be undefined behaviour, so every data row must use one of the keys above.
    return commands.value(name);
}

// Key events carrying the text itself: QTest::keyClicks only knows ASCII,
// and the names under test have accents.
void type_into(QWidget *widget, const QString &text)
{
    // Iterating a QString gives UTF-16 units. A character outside the Basic Multilingual Plane
    // would therefore be sent as two events, one per surrogate.
    for (const QChar ch : text) {
        // The key code is 0, so only the event's text carries the character. This is why accented
        // letters get through, where keyClicks cannot send them.
        QKeyEvent key_press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &key_press);
        // A matching release follows each press, so the widget sees a complete keystroke for every
        // character.
        QKeyEvent key_release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &key_release);
    }
}

// Replaces the field's text by typing, then presses "Aceptar". Text with
// control characters (a NUL, a line break) cannot be typed: it is put in
// as a paste would.
DialogStep type_and_accept(const QString &text)
{
    // The text is captured by value, so the returned step stays valid after this function returns
    // and can run later, when the dialog actually opens.
    return [text](ModernDialog &dialog) {
        // Only an input dialog receives text. For any other kind of dialog, the step skips
        // straight to pressing the button.
        if (auto *input = qobject_cast<ModernInput *>(&dialog)) {
            // Cleared first because the field can open already filled: the rename dialog shows the
            // old name, which contextMenuActsOnTheClickedRow checks as "Ideas".
            input->input()->clear();
            // Example: "a\nb" contains '\n', whose category is Other_Control, so it is set
            // directly. "  Plan  " contains no control character, so it is typed key by key.
            const bool pasted
                = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
            if (pasted)
                input->input()->setText(text);
            else
                type_into(input->input(), text);
        }
        // press() returns a step, and that step is run at once on the same dialog after the field
        // is filled.
        press(QStringLiteral("Aceptar"))(dialog);
    };
}

// A null text stands for a dialog that the user cancels.
DialogStep answer(const QString &text)
{
    // Only a null QString cancels. An empty but non-null "" is typed as nothing and then accepted,
    // which is the "empty text" row of renameRefused_data.
    return text.isNull() ? press(QStringLiteral("Cancelar")) : type_and_accept(text);
}

// Everything under the vault, folders with a trailing "/", so a test can see
// exactly what a command changed on disk.
QStringList listing(const QString &root)
{
    // Each entry is a path relative to the vault, for example "Proyectos/Tareas.md" or
    // "Proyectos/Viejos/".
    QStringList entries;
    // Hidden is included so a dot-file left behind by a refused name would appear. Subdirectories
    // makes the walk recursive, and NoDotAndDotDot keeps "." and ".." out.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Paths are made relative to the root, so the entries look the same whatever temporary
        // directory the vault lives in.
        const QString relative = QDir(root).relativeFilePath(it.filePath());
        // The trailing slash matches the folder form used in the `created` column, such as
        // "Archivo 2/", so the two can be compared directly.
        entries << (it.fileInfo().isDir() ? relative + QLatin1Char('/') : relative);
    }
    // Iteration order is not defined, so the entries are sorted to make a before/after QCOMPARE
    // meaningful.
    entries.sort();
    return entries;
}

// The model's ids in a fixed order, so two snapshots compare equal.
QStringList ids_of(const NoteTreeModel *model)
{
    // note_items only holds the items the model has listed so far. The children of a folder that
    // was never expanded are missing from it, which renameFolderRebuildsTheTree relies on.
    QStringList ids = model->note_items.keys();
    ids.sort();
    return ids;
}

// The list is taken by value, so the caller's list is not reordered. It lets an expected list
// written parents-first be compared with the sorted output of expanded_ids.
QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

// The folder part of an id, to check where a new row was put.
QString parent_of(const QString &id)
{
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : id.left(slash);
}

// Sends the press itself to the viewport: QTest's window-level press would
// also open the real context menu, whose exec() would block the test.
void press_on_viewport(QTreeView *view, QPoint pos, Qt::MouseButton button)
{
    // Coordinates are viewport-local, as returned by visualRect and indexAt, so no mapping is
    // needed for the local position.
    QWidget *viewport = view->viewport();
    // The global position is derived from the viewport. The pressed button is also passed as the
    // held buttons, so the event reads as a normal press.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(pos), QPointF(viewport->mapToGlobal(pos)), button, button,
                      Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the sidebar's handling is done when this
    // returns and the spies can be read at once.
    QApplication::sendEvent(viewport, &event);
}

// The entries of a menu as a user reads them, separators as "-".
QStringList entries_of(const QMenu &menu)
{
    // Separators appear as "-", matching the way note_menu is written below.
    QStringList entries;
    for (const QAction *action : menu.actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

// Menu entries are run by their text, as a user picks them.
QAction *action_named(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// What the context menu offers, written out once for the tables below.
const QStringList folder_menu{"Cambiar nombre", "Crear nota en esta carpeta", "Crear subcarpeta", "Eliminar"};
// The two "-" entries are the menu's separators, listed in place as entries_of reports them.
const QStringList note_menu{"Cambiar nombre",
                            "Crear nota (mismo nivel)",
                            "Crear carpeta (mismo nivel)",
                            "Eliminar",
                            "-",
                            "Abrir en nueva pestaña",
                            "-",
                            "Exportar a PDF"};
// Only the two root creation commands are offered when nothing is under the cursor.
const QStringList empty_space_menu{"Crear nota raíz", "Crear carpeta raíz"};

// A small vault and a shown Sidebar over it. Root order: Archivo, images
// (made by the store), Proyectos, Diario, foto.png, Ideas; Proyectos holds
// Viejos, Ideas and Tareas.
class Fixture
{
public:
    // The Sidebar is built after the files exist, so its first listing already sees them.
    Fixture()
    {
        // Entries ending in "/" are the folders Proyectos/Viejos and Archivo. Archivo has nothing
        // in it, which the "empty folder" menu row relies on.
        for (const char *path : {"Diario.md", "Ideas.md", "foto.png", "Proyectos/Tareas.md", "Proyectos/Ideas.md",
                                 "Proyectos/Viejos/", "Archivo/"})
            vault.add(QString::fromUtf8(path), "texto");
        // The Sidebar gets a raw pointer to this store. fm is declared before sidebar, so it is
        // destroyed after it.
        fm = std::make_unique<FileManager>(vault.root());
        sidebar = std::make_unique<Sidebar>(fm.get());
        // Deleting here is the permanent delete; the trash has tests of its own.
        sidebar->has_trash = [](const QString &) { return false; };
        // A fixed size keeps row positions stable, and leaves space below the rows for
        // empty_space() to hit nothing.
        sidebar->resize(320, 480);
        // The window must be shown so that ready() can wait for activation, and so that clicks and
        // the grab in selectedRowShowsOneMarker use real geometry.
        sidebar->show();
    }

    // Waits until the window is up and active, then leaves no row current:
    // activation may have given the view a current row on focus-in.
    bool ready()
    {
        // Returns false on timeout. Every test wraps the call in QVERIFY, so it stops there
        // instead of driving a window that is not up.
        if (!QTest::qWaitForWindowActive(sidebar.get()))
            return false;
        // Both the current index and the selection are cleared, so no test starts with a row
        // already chosen.
        sidebar->tree_view->selectionModel()->clearCurrentIndex();
        sidebar->tree_view->clearSelection();
        return true;
    }

    // The view shows the proxy model; index_of maps source items into it.
    QTreeView *view() const { return sidebar->tree_view; }
    NoteTreeModel *model() const { return sidebar->model; }

    // The view's index of a listed id: invalid when its folder was never listed.
    QModelIndex index_of(const QString &id) const
    {
        // For an id that is not listed, value() gives a null pointer, which leads to the invalid
        // index below.
        NoteItem *item = model()->note_items.value(id);
        // Items live in the source model, while the view works on the proxy, so the index must be
        // mapped before the view can use it.
        return item ? sidebar->proxy_model->mapFromSource(item->index()) : QModelIndex();
    }

    // Expands every folder on the way to `id`, and `id` itself when asked.
    void reveal(const QString &id, bool itself = false)
    {
        // Example: "Proyectos/Tareas.md" splits into ["Proyectos", "Tareas.md"], and dropping the
        // last part leaves only "Proyectos" to expand. An empty id splits into [""], and
        // removeLast leaves nothing to expand.
        QStringList parts = id.split(QLatin1Char('/'));
        if (!itself)
            parts.removeLast();
        QString path;
        for (const QString &part : parts) {
            // Prefixes are built one level at a time. Each expand lists that folder, so index_of
            // can find the next, deeper level in the following pass.
            path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
            view()->expand(index_of(path));
        }
    }

    // Makes a row current as the user would (an empty id: no current row).
    void make_current(const QString &id)
    {
        // Clearing only the current index here leaves any selection as it is.
        if (id.isEmpty())
            view()->selectionModel()->clearCurrentIndex();
        else
            view()->setCurrentIndex(index_of(id));
    }

    // The current row as an id, so failures print something readable.
    QString current_id() const
    {
        const NoteItem *item = sidebar->item_at(view()->currentIndex());
        return item ? item->note_id : QStringLiteral("<none>");
    }

    // What a click at `pos` would hit, to check a position before using it.
    QString id_at(QPoint pos) const
    {
        // An empty string means nothing is under the point. It matches the empty `target` used in
        // middleClick_data and contextMenuEntries_data.
        const NoteItem *item = sidebar->item_at(view()->indexAt(pos));
        return item ? item->note_id : QString();
    }

    // Where a user clicks a row, and where nothing is.
    QPoint center_of(const QString &id) const { return view()->visualRect(index_of(id)).center(); }
    // This point is 5 pixels in from the left and bottom edges. With the 480-pixel height set in
    // the constructor, that is below the last row.
    QPoint empty_space() const { return QPoint(5, view()->viewport()->height() - 5); }

    // Declared first, so it is built before the other members and destroyed after them.
    CoutCapture out;
    // The vault is declared before fm, so the store is created after the vault's root exists and
    // is destroyed before it.
    VaultFixture vault;
    std::unique_ptr<FileManager> fm;
    // As the last member, the sidebar is destroyed first, while the store it points to is still
    // alive.
    std::unique_ptr<Sidebar> sidebar;
};

// The folders the view shows expanded, sorted.
QStringList expanded_ids(const Fixture &f)
{
    // Every listed item is visited, but only folders the view shows expanded are kept. Folders
    // that were never listed cannot appear.
    QStringList ids;
    for (auto it = f.model()->note_items.cbegin(); it != f.model()->note_items.cend(); ++it) {
        // The key is mapped through index_of, because isExpanded works on proxy indexes.
        if (it.value()->is_folder && f.view()->isExpanded(f.index_of(it.key())))
            ids << it.key();
    }
    ids.sort();
    return ids;
}

} // namespace

// QTest runs the private slots in declaration order. Each x_data slot feeds its x slot one row at
// a time, with a fresh Fixture built inside every row.
class TestSidebar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void currentRowChange_data();
    void currentRowChange();
    void placeholderRowEmitsNothing();
    void clickTogglesAFolder();

    void middleClick_data();
    void middleClick();
    void focusChoosesNothing();
    void rightPressDoesNotOpenTheNote();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void contextMenuActsOnTheClickedRow();

    void creation_data();
    void creation();
    void creationRefused_data();
    void creationRefused();
    void existingFolderIsSelected_data();
    void existingFolderIsSelected();

    void renameNote_data();
    void renameNote();
    void renameRefused_data();
    void renameRefused();
    void renameFolderRebuildsTheTree();
    void commandsWithoutCurrentRow_data();
    void commandsWithoutCurrentRow();

    void deleteCurrentRow_data();
    void deleteCurrentRow();
    void deleteCancelled();
    void deleteConfirmationDefaultsToCancel();
    void selectedRowShowsOneMarker_data();
    void selectedRowShowsOneMarker();
    void failedDeleteSaysWhy();

    void selectNote_data();
    void selectNote();
    void selectedNotes();

    void drop_data();
    void drop();
    void dropKeepsExpandedFolders_data();
    void dropKeepsExpandedFolders();
    void newStoreGivesANewTree();

    void resultsList_data();
    void resultsList();
    void resultsListIgnoresTreeCommands_data();
    void resultsListIgnoresTreeCommands();
};

void TestSidebar::initTestCase()
{
    // Standard locations now point at test directories, away from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // The organization and application names decide which store a default-constructed QSettings
    // opens, both here and inside the sidebar.
    QCoreApplication::setOrganizationName(QStringLiteral("NodraApp"));
    QCoreApplication::setApplicationName(QStringLiteral("Nodra"));
    // Emptied before any test runs, so settings left over from another run cannot change what the
    // sidebar shows.
    QSettings().clear();
}

void TestSidebar::cleanupTestCase()
{
    // Emptied again at the end, so nothing written by these tests is kept.
    QSettings().clear();
}

// clang-format off
void TestSidebar::currentRowChange_data()
{
    // Each row gives the id to make current and the two values expected after it in note_selected.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("is_folder");
    QTest::addColumn<QString>("title");

    // A note's title drops its ".md". The image row below shows that other extensions stay in the
    // title.
    QTest::newRow("nominal: note shows its title without extension") << "Ideas.md" << false << "Ideas";
    QTest::newRow("nominal: image keeps its file name") << "foto.png" << false << "foto.png";
    QTest::newRow("nominal: folder") << "Proyectos" << true << "Proyectos";
    QTest::newRow("nominal: note inside an expanded folder") << "Proyectos/Tareas.md" << false << "Tareas";
}
// clang-format on

void TestSidebar::currentRowChange()
{
    // The columns are fetched in the same order they were declared in currentRowChange_data.
    QFETCH(QString, id);
    QFETCH(bool, is_folder);
    QFETCH(QString, title);
    Fixture f;
    QVERIFY(f.ready());
    // Expands the folders above the id, so a nested row like "Proyectos/Tareas.md" exists in the
    // view before it is made current.
    f.reveal(id);
    // The spy is created after reveal, so nothing emitted while folders were listed and expanded
    // is counted.
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // setCurrentIndex goes through the selection model, which is what makes the sidebar emit.
    f.make_current(id);

    // Exactly one emission for one change of the current row.
    QCOMPARE(selected.size(), 1);
    // The arguments come in the order id, is_folder, title.
    QCOMPARE(selected.first(), (QVariantList{id, is_folder, title}));
}

void TestSidebar::placeholderRowEmitsNothing()
{
    Fixture f;
    QVERIFY(f.ready());
    // The only child of an unexpanded folder is a placeholder row, and this reads its index
    // through the proxy.
    const QModelIndex placeholder = f.sidebar->proxy_model->index(0, 0, f.index_of(QStringLiteral("Proyectos")));
    // This confirms the index really is the placeholder and not a listed note.
    QCOMPARE(placeholder.data().toString(), QStringLiteral("Loading..."));
    // The spy is created only once the placeholder has been found.
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // Through the handler itself: making the row current in the view would
    // scroll to it, expand the folder and replace the placeholder first.
    f.sidebar->on_selection_changed(placeholder, QModelIndex());

    // A placeholder row produces no note_selected.
    QCOMPARE(selected.size(), 0);
}

void TestSidebar::clickTogglesAFolder()
{
    Fixture f;
    QVERIFY(f.ready());
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    // One position, reused for both clicks, so the second click lands on the same row.
    const QPoint pos = f.center_of(QStringLiteral("Proyectos"));

    // A single click both expands the folder and makes it current.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(f.view()->isExpanded(f.index_of(QStringLiteral("Proyectos"))));
    // After expanding, the folder's children are listed in the model.
    QVERIFY(f.index_of(QStringLiteral("Proyectos/Tareas.md")).isValid());
    // The first click emits once, with is_folder true.
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{QStringLiteral("Proyectos"), true, QStringLiteral("Proyectos")}));

    // The second click on the same row collapses it.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(!f.view()->isExpanded(f.index_of(QStringLiteral("Proyectos"))));
    // The count stays at one because the current row did not change.
    QCOMPARE(selected.size(), 1);
}

// clang-format off
void TestSidebar::middleClick_data()
{
    // Each row gives where to press, whether a tab opens, the expected title and the current row
    // afterwards.
    QTest::addColumn<QString>("target"); // empty: the space below the rows
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("current_after");

    // The current row stays on Diario.md, because a press that opens a tab does not move it.
    QTest::newRow("nominal: note opens in a new tab") << "Ideas.md" << true << "Ideas" << "Diario.md";
    QTest::newRow("nominal: image opens in a new tab") << "foto.png" << true << "foto.png" << "Diario.md";
    // Not consumed: the view handles the press as usual and moves the current row.
    QTest::newRow("robustness: folder goes on to the view") << "Proyectos" << false << "" << "Proyectos";
    // A press on empty space does nothing, so the current row stays on Diario.md.
    QTest::newRow("robustness: empty space goes on to the view") << "" << false << "" << "Diario.md";
}
// clang-format on

void TestSidebar::middleClick()
{
    QFETCH(QString, target);
    QFETCH(bool, opens);
    QFETCH(QString, title);
    QFETCH(QString, current_after);
    Fixture f;
    QVERIFY(f.ready());
    // A known current row, so it is visible whether the press moved it.
    f.make_current(QStringLiteral("Diario.md"));
    // An empty target means the space below the rows.
    const QPoint pos = target.isEmpty() ? f.empty_space() : f.center_of(target);
    // Checks that the point really hits the intended row, or nothing, before trusting the result
    // of the press.
    QCOMPARE(f.id_at(pos), target);
    // Two spies, so the test can tell an opened tab from a changed selection.
    QSignalSpy tabs(f.sidebar.get(), &Sidebar::open_in_new_tab);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // Sent straight to the viewport, as press_on_viewport explains.
    press_on_viewport(f.view(), pos, Qt::MiddleButton);

    if (opens) {
        QCOMPARE(tabs.size(), 1);
        // The id and title are those of the pressed row, and is_folder is false.
        QCOMPARE(tabs.first(), (QVariantList{target, false, title}));
        // Opening a tab does not also select the note.
        QCOMPARE(selected.size(), 0);
    } else {
        QCOMPARE(tabs.size(), 0);
    }
    // Checked in every case, whether or not a tab was opened.
    QCOMPARE(f.current_id(), current_after);
}

void TestSidebar::focusChoosesNothing()
{
    Fixture f;
    QVERIFY(f.ready());
    // ready() left no current row, and this confirms it.
    QVERIFY(!f.view()->currentIndex().isValid());
    // The spy starts before the focus event, to catch any emission it causes.
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    // Focus passed on when the focused widget goes away, as a closing tab does.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    // A focus-in that arrives with no current row must not pick a row and emit for it.
    QApplication::sendEvent(f.view(), &focus);
    // No emission.
    QCOMPARE(selected.size(), 0);
}

void TestSidebar::rightPressDoesNotOpenTheNote()
{
    // A right click reaches the view as a press before the context menu
    // opens; the row must become current without opening its note.
    Fixture f;
    // The fixture must be up before the press.
    QVERIFY(f.ready());
    // A different row is current first, so the move to Ideas.md is visible.
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // The press arrives before the menu is built, as it does with a real right click.
    press_on_viewport(f.view(), f.center_of(QStringLiteral("Ideas.md")), Qt::RightButton);
    // The menu is only built, never executed, and unique_ptr deletes it at the end of the test.
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(f.center_of(QStringLiteral("Ideas.md"))));

    // The row under the press has become current.
    QCOMPARE(f.current_id(), QStringLiteral("Ideas.md"));
    // It became current without emitting note_selected.
    QCOMPARE(selected.size(), 0);
}

// clang-format off
void TestSidebar::contextMenuEntries_data()
{
    // An empty target stands for the empty space below the rows.
    QTest::addColumn<QString>("target"); // empty: the space below the rows
    QTest::addColumn<QStringList>("entries");

    // Both folder rows, with or without content, get the same entries.
    QTest::newRow("nominal: folder") << "Proyectos" << folder_menu;
    QTest::newRow("nominal: empty folder") << "Archivo" << folder_menu;
    QTest::newRow("nominal: note") << "Ideas.md" << note_menu;
    // An image gets the same entries as a note.
    QTest::newRow("nominal: image") << "foto.png" << note_menu;
    // Pointing at empty space offers only the root creation entries.
    QTest::newRow("nominal: empty space") << "" << empty_space_menu;
}
// clang-format on

void TestSidebar::contextMenuEntries()
{
    QFETCH(QString, target);
    QFETCH(QStringList, entries);
    Fixture f;
    QVERIFY(f.ready());
    // A known current row, to see whether building the menu moves it.
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    // The position is computed as in middleClick, from the target or from empty space.
    const QPoint pos = target.isEmpty() ? f.empty_space() : f.center_of(target);

    // The menu is built at that position and owned here.
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(pos));

    // The entries are compared in order, separators included.
    QCOMPARE(entries_of(*menu), entries);
    // A row under the cursor becomes current. Over empty space, Diario.md stays current.
    QCOMPARE(f.current_id(), target.isEmpty() ? QStringLiteral("Diario.md") : target);
    // Building the menu never emits note_selected.
    QCOMPARE(selected.size(), 0);
}

void TestSidebar::contextMenuActsOnTheClickedRow()
{
    Fixture f;
    QVERIFY(f.ready());
    // Diario.md is current, while the menu is built over Ideas.md; the actions must work on
    // Ideas.md.
    f.make_current(QStringLiteral("Diario.md"));
    // Two spies record what the first two entries do.
    QSignalSpy tabs(f.sidebar.get(), &Sidebar::open_in_new_tab);
    QSignalSpy actions(f.sidebar.get(), &Sidebar::export_pdf_requested);
    // The menu is built over the Ideas.md row.
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(f.center_of(QStringLiteral("Ideas.md"))));

    // All three entries are looked up by the text a user reads.
    QAction *open = action_named(*menu, QStringLiteral("Abrir en nueva pestaña"));
    QAction *export_pdf = action_named(*menu, QStringLiteral("Exportar a PDF"));
    QAction *rename = action_named(*menu, QStringLiteral("Cambiar nombre"));
    // Stops before a null action could be triggered.
    QVERIFY(open && export_pdf && rename);

    // QAction::trigger runs the connected handler synchronously.
    open->trigger();
    // Asks for a PDF export.
    export_pdf->trigger();
    // DialogAnswers is created before the rename starts, so the Cancelar step answers its dialog.
    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    // Opens the rename dialog, which the step cancels.
    rename->trigger();

    // One tab opened.
    QCOMPARE(tabs.size(), 1);
    // The tab is for Ideas.md.
    QCOMPARE(tabs.first(), (QVariantList{QStringLiteral("Ideas.md"), false, QStringLiteral("Ideas")}));
    QCOMPARE(actions.size(), 1);
    // The export request carries the clicked row's id, not Diario.md.
    QCOMPARE(actions.first(), (QVariantList{QStringLiteral("Ideas.md")}));
    // Only one dialog opened, the rename one.
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambiar nombre"));
    // The field opens filled with the row's text, so without ".md".
    QCOMPARE(dialogs.seen.first().text, QStringLiteral("Ideas"));
    // Every dialog that opened was closed again.
    QVERIFY(!dialogs.left_open);
}

// clang-format off
void TestSidebar::creation_data()
{
    // `command` is one of the keys of command_named.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("current"); // empty: no current row
    QTest::addColumn<QString>("typed");   // null: the dialog is cancelled
    QTest::addColumn<QString>("dialog_title");
    QTest::addColumn<QString>("dialog_label");
    // On disk and relative to the vault, in listing's form: a folder ends in "/".
    QTest::addColumn<QString>("created"); // on disk, relative to the vault; empty: nothing
    // The text the new row shows in the view.
    QTest::addColumn<QString>("row_text");

    // Root commands, and the sibling commands when no row is current, use these titles. A sibling
    // note with a current row uses "Nueva nota" instead.
    const QString note_title = QStringLiteral("Nueva Nota");
    // The field label used with note_title.
    const QString note_label = QStringLiteral("Título de la Nota:");
    const QString folder_title = QStringLiteral("Nueva Carpeta");
    const QString folder_label = QStringLiteral("Nombre de la Carpeta:");

    QTest::newRow("nominal: root note named by spaces only keeps them")
        << "add_root_note" << "" << "  " << note_title << note_label << "  .md" << "  ";
    // A current row does not change where a root command creates.
    QTest::newRow("nominal: root folder with a row current")
        << "add_root_folder" << "Ideas.md" << "Archivo 2" << folder_title << folder_label << "Archivo 2/"
        << "Archivo 2";
    // Example: "  Plan  " is trimmed to "Plan", and the note lands beside Ideas.md at the root as
    // "Plan.md".
    QTest::newRow("nominal: sibling note trims the name")
        << "add_sibling_note" << "Ideas.md" << "  Plan  " << "Nueva nota" << "Título de la nota:" << "Plan.md"
        << "Plan";
    // The sibling of a nested note is created in that note's folder.
    QTest::newRow("nominal: sibling note beside a row inside a folder")
        << "add_sibling_note" << "Proyectos/Tareas.md" << "  Plan  " << "Nueva nota" << "Título de la nota:"
        << "Proyectos/Plan.md" << "Plan";
    // Spaces only: nothing is created and no alert follows, so only one dialog is seen.
    QTest::newRow("robustness: sibling note named by spaces only")
        << "add_sibling_note" << "Ideas.md" << "   " << "Nueva nota" << "Título de la nota:" << "" << "";
    // With no current row, the sibling command behaves as the root command, dialog titles
    // included.
    QTest::newRow("nominal: sibling note without a current row asks for a root note")
        << "add_sibling_note" << "" << "Suelta" << note_title << note_label << "Suelta.md" << "Suelta";
    // Folder names are not trimmed: " Sub" becomes "Proyectos/ Sub/".
    QTest::newRow("nominal: sibling folder keeps surrounding spaces")
        << "add_sibling_folder" << "Proyectos/Tareas.md" << " Sub" << folder_title << folder_label
        << "Proyectos/ Sub/" << " Sub";
    // The same fallback to the root command, for folders.
    QTest::newRow("nominal: sibling folder without a current row asks for a root folder")
        << "add_sibling_folder" << "" << "Raíz" << folder_title << folder_label << "Raíz/" << "Raíz";
    QTest::newRow("nominal: child note in a never-expanded folder")
        << "add_child_note" << "Archivo" << "Hija" << note_title << note_label << "Archivo/Hija.md" << "Hija";
    // A child folder has its own dialog title and label.
    QTest::newRow("nominal: child folder")
        << "add_child_folder" << "Proyectos" << "Nueva" << "Nueva Subcarpeta" << "Nombre de la Subcarpeta:"
        << "Proyectos/Nueva/" << "Nueva";
    // The null typed value makes answer() press Cancelar.
    QTest::newRow("robustness: cancelled dialog") << "add_root_note" << "" << QString() << note_title << note_label
                                                  << "" << "";
}
// clang-format on

void TestSidebar::creation()
{
    QFETCH(QString, command);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, dialog_title);
    QFETCH(QString, dialog_label);
    QFETCH(QString, created);
    QFETCH(QString, row_text);
    Fixture f;
    QVERIFY(f.ready());
    // The folders above the current row are expanded first, so the row exists. An empty current
    // expands nothing.
    f.reveal(current);
    f.make_current(current);
    // The snapshot is taken before the command. The expected entry, if any, is added to it later.
    QStringList expected_disk = listing(f.vault.root());
    // The size of the whole model, used when nothing should be created.
    const int items_before = int(f.model()->note_items.size());

    // One step answers the single input dialog.
    DialogAnswers dialogs({answer(typed)});
    (f.sidebar.get()->*command_named(command))();

    // Exactly one dialog opened, of input kind, with the expected title and label.
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().kind, QStringLiteral("ModernInput"));
    QCOMPARE(dialogs.seen.first().title, dialog_title);
    QCOMPARE(dialogs.seen.first().message, dialog_label);
    // Nothing was left open.
    QVERIFY(!dialogs.left_open);
    // The expected listing is the old one plus the created entry, sorted again.
    if (!created.isEmpty()) {
        expected_disk << created;
        expected_disk.sort();
    }
    // No other entry appeared or disappeared on disk.
    QCOMPARE(listing(f.vault.root()), expected_disk);
    // When nothing is created, the model must not have grown either.
    if (created.isEmpty()) {
        QCOMPARE(int(f.model()->note_items.size()), items_before);
        return;
    }

    // Example: "Archivo 2/" becomes the id "Archivo 2", while a note path is used as it is.
    const QString id = created.endsWith(QLatin1Char('/')) ? created.chopped(1) : created;
    const QModelIndex row = f.index_of(id);
    // The id is printed on failure, so a missing row is easy to identify.
    QVERIFY2(row.isValid(), qPrintable(id));
    // The row shows the expected text.
    QCOMPARE(row.data().toString(), row_text);
    // The row is a folder exactly when the created entry ends in "/".
    QCOMPARE(f.sidebar->item_at(row)->is_folder, created.endsWith(QLatin1Char('/')));
    // A root row has no parent item, and its null parent_of value matches the QString() used here.
    const NoteItem *parent = f.sidebar->item_at(row.parent());
    // The new row sits under the folder named in its id.
    QCOMPARE(parent ? parent->note_id : QString(), parent_of(id));
    // A child command leaves its parent folder expanded.
    if (command.startsWith(QLatin1String("add_child")))
        QVERIFY(f.view()->isExpanded(f.index_of(current)));
}

// clang-format off
void TestSidebar::creationRefused_data()
{
    // Each row gives the command, the current row, the typed name and the expected alert.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("current");
    // A null typed value means no question comes before the notice.
    QTest::addColumn<QString>("typed"); // null: no question comes before the notice
    QTest::addColumn<QString>("alert_title");
    QTest::addColumn<QString>("alert_message");

    // Shared by the four slash rows below.
    const QString slash = QStringLiteral("El nombre no puede contener '/'.");
    QTest::newRow("robustness: slash in a root note name") << "add_root_note" << "" << "a/b" << "Error" << slash;
    QTest::newRow("robustness: slash in a root folder name") << "add_root_folder" << "" << "x/y" << "Error" << slash;
    // The slash is refused even after trimming the name.
    QTest::newRow("robustness: slash in a trimmed sibling note name")
        << "add_sibling_note" << "Ideas.md" << " a/b " << "Error" << slash;
    QTest::newRow("robustness: slash in a child folder name")
        << "add_child_folder" << "Proyectos" << "Sub/Dir" << "Error" << slash;
    // The name "." is refused for a folder.
    QTest::newRow("robustness: a folder named .") << "add_child_folder" << "Proyectos" << "." << "Error"
                                                   << "El nombre no puede ser '.' ni '..'.";
    // It is refused for a note as well.
    QTest::newRow("robustness: a note named . inside a folder") << "add_child_note" << "Proyectos" << "." << "Error"
                                                                 << "El nombre no puede ser '.' ni '..'.";
    // The NUL is pasted through setText, because type_and_accept sees a control character in the
    // text.
    QTest::newRow("robustness: a pasted NUL") << "add_sibling_folder" << "Proyectos" << QStringLiteral("Proyectos") + QChar(0) + QStringLiteral("x")
                                              << "Error" << "El nombre no puede contener caracteres de control (como saltos de línea).";
    // "\n" is a control character, so it is pasted too.
    QTest::newRow("robustness: a pasted line break") << "add_root_note" << "" << "a\nb" << "Error"
                                                     << "El nombre no puede contener caracteres de control (como saltos de línea).";
    // A leading dot is refused.
    QTest::newRow("robustness: a hidden name") << "add_root_note" << "" << ".oculta" << "Error"
                                               << "Los nombres que empiezan por '.' quedan ocultos.";
    // Worked example: 253 'n' characters plus the ".md" added to a note name make 256 bytes, one
    // over the 255 named in the message.
    QTest::newRow("robustness: a name too long for the disk") << "add_root_note" << "" << QString(253, QLatin1Char('n'))
                                                              << "Error" << "El nombre es demasiado largo (máximo 255 bytes).";
    // A folder named "Diario.md" meets the existing file of that name, and the store's own error
    // text is shown after the prefix.
    QTest::newRow("robustness: the store refuses a folder over a note") << "add_root_folder" << "" << "Diario.md"
                                                                        << "Error" << "No se pudo crear: Una parte de la ruta no es una carpeta";
    // "Ideas" becomes "Ideas.md", which already exists.
    QTest::newRow("robustness: a note whose file exists") << "add_root_note" << "" << "Ideas" << "Error"
                                                          << "No se pudo crear: Ya existe un archivo o carpeta con ese nombre";
    // A child command with no current row goes straight to an alert, without any question.
    QTest::newRow("robustness: child note without a current row")
        << "add_child_note" << "" << QString() << "Sin Selección" << "Por favor seleccione una nota padre primero.";
    QTest::newRow("robustness: child folder without a current row")
        << "add_child_folder" << "" << QString() << "Sin Selección"
        << "Por favor seleccione un elemento padre primero.";
}
// clang-format on

void TestSidebar::creationRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, alert_title);
    QFETCH(QString, alert_message);
    Fixture f;
    QVERIFY(f.ready());
    // Every current row in these rows is top-level, so no reveal is needed first.
    f.make_current(current);
    // The disk and the top-level row count are taken before the command, for comparison.
    const QStringList disk = listing(f.vault.root());
    const int top_rows = f.sidebar->proxy_model->rowCount();

    // An optional input step, then Cerrar on the alert. The steps are used in the order the
    // dialogs open.
    QList<DialogStep> steps;
    if (!typed.isNull())
        steps << type_and_accept(typed);
    steps << press(QStringLiteral("Cerrar"));
    DialogAnswers dialogs(steps);
    (f.sidebar.get()->*command_named(command))();

    // The count is one when only the alert opened, two when a question came before it.
    QCOMPARE(dialogs.seen.size(), typed.isNull() ? 1 : 2);
    // Whatever else happened, the last dialog is the alert.
    QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
    QCOMPARE(dialogs.seen.last().title, alert_title);
    QCOMPARE(dialogs.seen.last().message, alert_message);
    QVERIFY(!dialogs.left_open);
    // Nothing on disk changed.
    QCOMPARE(listing(f.vault.root()), disk);
    // A child command may still expand the current row, listing what was on disk.
    for (const QString &id : ids_of(f.model()))
        QVERIFY2(disk.contains(id) || disk.contains(id + QLatin1Char('/')), qPrintable(id));
    // No top-level row was added.
    QCOMPARE(f.sidebar->proxy_model->rowCount(), top_rows);
}

// clang-format off
void TestSidebar::existingFolderIsSelected_data()
{
    // Each row gives the command, the current row, the folder name to type, and the existing
    // folder it should select.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existing");

    // Typing the name of an existing folder creates nothing and selects that folder instead.
    QTest::newRow("nominal: root folder") << "add_root_folder" << "Ideas.md" << "Proyectos" << "Proyectos";
    QTest::newRow("nominal: sibling folder") << "add_sibling_folder" << "Diario.md" << "Archivo" << "Archivo";
    QTest::newRow("nominal: child folder of an expanded folder")
        << "add_child_folder" << "Proyectos" << "Viejos" << "Proyectos/Viejos";
}
// clang-format on

void TestSidebar::existingFolderIsSelected()
{
    QFETCH(QString, command);
    QFETCH(QString, current);
    QFETCH(QString, name);
    QFETCH(QString, existing);
    Fixture f;
    QVERIFY(f.ready());
    // The parents of the existing folder are expanded, so its row is listed.
    f.reveal(existing);
    f.make_current(current);
    const QStringList disk = listing(f.vault.root());
    // A persistent index, so the parent still points at the right row after the command changes
    // the model.
    const QPersistentModelIndex parent = f.index_of(existing).parent();
    // The child count under that parent, to check no row was added.
    const int rows = f.sidebar->proxy_model->rowCount(parent);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    DialogAnswers dialogs({type_and_accept(name)});
    (f.sidebar.get()->*command_named(command))();

    QCOMPARE(dialogs.seen.size(), 1);
    // Nothing on disk changed and no row was added.
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(f.sidebar->proxy_model->rowCount(parent), rows);
    // The existing folder became current.
    QCOMPARE(f.current_id(), existing);
    QCOMPARE(selected.size(), 1);
    // The title emitted is the typed name, which here equals the folder's name.
    QCOMPARE(selected.first(), (QVariantList{existing, true, name}));
}

// clang-format off
void TestSidebar::renameNote_data()
{
    // Each row gives the note to rename, the typed name, the expected new id and text, and a
    // follow-up action.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("new_id");
    QTest::addColumn<QString>("new_text");
    // "delete" and "drag" check that later commands see the new id.
    QTest::addColumn<QString>("then"); // "delete", "drag" or nothing

    QTest::newRow("nominal: Ideas becomes Plan, then the row is deleted")
        << "Ideas.md" << "Plan" << "Plan.md" << "Plan" << "delete";
    QTest::newRow("nominal: Ideas becomes Plan, then the row is dragged into a folder")
        << "Ideas.md" << "Plan" << "Plan.md" << "Plan" << "drag";
    // Surrounding spaces are trimmed.
    QTest::newRow("nominal: surrounding spaces are trimmed") << "Ideas.md" << "  Plan  " << "Plan.md" << "Plan" << "";
    QTest::newRow("nominal: note inside a folder")
        << "Proyectos/Tareas.md" << "Hecho" << "Proyectos/Hecho.md" << "Hecho" << "";
    // For an image, the typed name, extension included, becomes the whole file name.
    QTest::newRow("nominal: image keeps the typed extension")
        << "foto.png" << "retrato.png" << "retrato.png" << "retrato.png" << "";
}
// clang-format on

void TestSidebar::renameNote()
{
    QFETCH(QString, id);
    QFETCH(QString, typed);
    QFETCH(QString, new_id);
    QFETCH(QString, new_text);
    QFETCH(QString, then);
    Fixture f;
    QVERIFY(f.ready());
    // The note's folders are expanded, so nested ids exist before they are made current.
    f.reveal(id);
    f.make_current(id);
    // The row, the parent and the item pointer are captured before renaming, to check that the
    // same item is renamed in place.
    const QModelIndex before = f.index_of(id);
    const int row = before.row();
    const QPersistentModelIndex parent = before.parent();
    NoteItem *const item = f.model()->note_items.value(id);
    // The old text is kept, because the dialog must open with it.
    const QString old_text = item->text();
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // One step answers the rename dialog.
    DialogAnswers dialogs({type_and_accept(typed)});
    f.sidebar->rename_note_dialog();

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambiar nombre"));
    QCOMPARE(dialogs.seen.first().message, QStringLiteral("Nuevo nombre:"));
    QCOMPARE(dialogs.seen.first().text, old_text);
    // The row at the old position under the same parent is read again after the rename.
    const QModelIndex after = f.sidebar->proxy_model->index(row, 0, parent);
    // It is still the same NoteItem, now showing the new text.
    QCOMPARE(f.sidebar->item_at(after), item);
    QCOMPARE(after.data().toString(), new_text);
    // The item's id changed, and note_items is keyed by the new id, with the old key removed.
    QCOMPARE(item->note_id, new_id);
    QCOMPARE(f.model()->note_items.value(new_id), item);
    QVERIFY(!f.model()->note_items.contains(id));
    QCOMPARE(changed.size(), 1);
    // Emitted once, with the old id and then the new one.
    QCOMPARE(changed.first(), (QVariantList{id, new_id}));
    // On disk the file moved to the new path.
    QVERIFY(QFileInfo::exists(f.vault.path(new_id)));
    QVERIFY(!QFileInfo::exists(f.vault.path(id)));

    // The delete after the rename must act on the new id.
    if (then == QLatin1String("delete")) {
        // Sí confirms the delete.
        DialogAnswers confirm({press(QStringLiteral("Sí"))});
        f.sidebar->delete_note();
        QCOMPARE(confirm.seen.size(), 1);
        QVERIFY(!QFileInfo::exists(f.vault.path(new_id)));
        QVERIFY(!f.model()->note_items.contains(new_id));
    } else if (then == QLatin1String("drag")) {
        // Cleared so that only the drop's emission is counted.
        changed.clear();
        // mimeData and dropMimeData work on the source model, so source indexes are used here, not
        // proxy ones.
        const std::unique_ptr<QMimeData> payload(f.model()->mimeData({item->index()}));
        const QModelIndex folder = f.model()->note_items.value(QStringLiteral("Archivo"))->index();
        // Row and column -1 mean a drop onto the folder itself rather than between rows.
        QVERIFY(f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1, folder));
        QVERIFY(QFileInfo::exists(f.vault.path(QStringLiteral("Archivo/") + new_id)));
        QCOMPARE(changed.size(), 1);
        // The id change reported for the drop starts from the new id, not the old one.
        QCOMPARE(changed.first(), (QVariantList{new_id, QStringLiteral("Archivo/") + new_id}));
    }
}

// clang-format off
void TestSidebar::renameRefused_data()
{
    // Each row gives the item to rename, the typed name, and whether an alert follows.
    QTest::addColumn<QString>("id");
    // A null typed value cancels the dialog.
    QTest::addColumn<QString>("typed"); // null: the dialog is cancelled
    QTest::addColumn<bool>("alert");

    // Renaming onto an existing note or folder brings an alert.
    QTest::newRow("robustness: onto an existing note") << "Ideas.md" << "Diario" << true;
    QTest::newRow("robustness: onto an existing folder") << "Archivo" << "Proyectos" << true;
    QTest::newRow("robustness: name with a slash") << "Ideas.md" << "a/b" << true;
    // Spaces only, the same name, empty text and cancelling all end silently, without an alert.
    QTest::newRow("robustness: spaces only") << "Ideas.md" << "   " << false;
    QTest::newRow("nominal: the same name is no change") << "Ideas.md" << "Ideas" << false;
    // Renaming a folder to "." brings an alert.
    QTest::newRow("robustness: a folder renamed to .") << "Archivo" << "." << true;
    QTest::newRow("robustness: a hidden name") << "Ideas.md" << ".Ideas" << true;
    // The NUL is pasted, as in creationRefused_data.
    QTest::newRow("robustness: a pasted NUL") << "Ideas.md" << QStringLiteral("Plan") + QChar(0) + QStringLiteral("x") << true;
    QTest::newRow("robustness: empty text") << "Ideas.md" << "" << false;
    QTest::newRow("robustness: cancelled") << "Ideas.md" << QString() << false;
}
// clang-format on

void TestSidebar::renameRefused()
{
    QFETCH(QString, id);
    QFETCH(QString, typed);
    QFETCH(bool, alert);
    Fixture f;
    QVERIFY(f.ready());
    // Every id here is top-level, so it can be made current without a reveal.
    f.make_current(id);
    // The disk, the ids and the item's text are snapshots to compare with afterwards.
    const QStringList disk = listing(f.vault.root());
    const QStringList ids = ids_of(f.model());
    NoteItem *const item = f.model()->note_items.value(id);
    const QString text = item->text();
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // answer() types the name or, when it is null, cancels.
    QList<DialogStep> steps{answer(typed)};
    if (alert)
        steps << press(QStringLiteral("Cerrar"));
    DialogAnswers dialogs(steps);
    f.sidebar->rename_note_dialog();

    // The count is one dialog without an alert, two with one.
    QCOMPARE(dialogs.seen.size(), alert ? 2 : 1);
    if (alert) {
        QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
        QCOMPARE(dialogs.seen.last().title, QStringLiteral("Error"));
        // Only the message prefix is fixed. The rest is printed on failure.
        QVERIFY2(dialogs.seen.last().message.startsWith(QLatin1String("No se pudo renombrar: ")),
                 qPrintable(dialogs.seen.last().message));
    }
    QVERIFY(!dialogs.left_open);
    // After any refusal, the disk, the ids, the item and its text are all unchanged, and no id
    // change was emitted.
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(ids_of(f.model()), ids);
    QCOMPARE(f.model()->note_items.value(id), item);
    QCOMPARE(item->text(), text);
    QCOMPARE(changed.size(), 0);
}

void TestSidebar::renameFolderRebuildsTheTree()
{
    Fixture f;
    QVERIFY(f.ready());
    // Proyectos itself is expanded too, so its children are listed before the rename.
    f.reveal(QStringLiteral("Proyectos"), true);
    f.make_current(QStringLiteral("Proyectos"));
    // This confirms a child is listed before the rename.
    QVERIFY(f.model()->note_items.contains(QStringLiteral("Proyectos/Tareas.md")));
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // The spaces are trimmed, so the folder becomes "Trabajo".
    DialogAnswers dialogs({type_and_accept(QStringLiteral(" Trabajo "))});
    f.sidebar->rename_note_dialog();

    QCOMPARE(changed.size(), 1);
    // One emission for the folder only, none for each child.
    QCOMPARE(changed.first(), (QVariantList{QStringLiteral("Proyectos"), QStringLiteral("Trabajo")}));
    // The folder's content moved with it on disk.
    QVERIFY(QFileInfo::exists(f.vault.path(QStringLiteral("Trabajo/Tareas.md"))));
    QVERIFY(!QFileInfo::exists(f.vault.path(QStringLiteral("Proyectos"))));
    // The tree was listed again from the top, so none of the old children's ids survive.
    const QStringList ids = ids_of(f.model());
    QVERIFY(!ids.contains(QStringLiteral("Proyectos")));
    for (const QString &id : ids)
        QVERIFY2(!id.contains(QLatin1Char('/')), qPrintable(id)); // only the top level is listed
    const QModelIndex folder = f.index_of(QStringLiteral("Trabajo"));
    QVERIFY(folder.isValid());
    // The renamed folder comes back collapsed.
    QVERIFY(!f.view()->isExpanded(folder));
    // PendingRole is true: its children have not been read yet.
    QVERIFY(f.model()->note_items.value(QStringLiteral("Trabajo"))->data(NoteTreeModel::PendingRole).toBool());
}

// clang-format off
void TestSidebar::commandsWithoutCurrentRow_data()
{
    // Commands that need a current row.
    QTest::addColumn<QString>("command");
    QTest::newRow("robustness: rename") << "rename_note_dialog";
    QTest::newRow("robustness: delete") << "delete_note";
}
// clang-format on

void TestSidebar::commandsWithoutCurrentRow()
{
    QFETCH(QString, command);
    Fixture f;
    QVERIFY(f.ready());
    // ready() left no current row.
    const QStringList disk = listing(f.vault.root());

    // No steps. Any dialog that opened would still show up in `seen`.
    DialogAnswers dialogs;
    (f.sidebar.get()->*command_named(command))();

    // No dialog opened and nothing changed on disk.
    QCOMPARE(dialogs.seen.size(), 0);
    QCOMPARE(listing(f.vault.root()), disk);
}

// clang-format off
void TestSidebar::deleteCurrentRow_data()
{
    // Each row gives the current row, extra selected rows, the row expected current afterwards,
    // and the confirmation text.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("also_selected");
    QTest::addColumn<QString>("next_current");
    QTest::addColumn<QString>("question");

    // Tracing the three rows: Diario.md gives way to Proyectos, and Proyectos to images, the
    // sibling above each. Viejos, which is first in its folder, gives way to Proyectos/Ideas.md
    // below it.
    QTest::newRow("nominal: only the current row of three selected goes")
        << "Diario.md" << QStringList{"Ideas.md", "foto.png"} << "Proyectos"
        << "¿Eliminar «Diario» definitivamente? No hay papelera disponible.";
    QTest::newRow("nominal: the first row of a folder gives way to the row below")
        << "Proyectos/Viejos" << QStringList{} << "Proyectos/Ideas.md"
        << "¿Eliminar «Viejos» y todo su contenido definitivamente? No hay papelera disponible.";
    QTest::newRow("nominal: a listed folder goes with everything below it")
        << "Proyectos" << QStringList{"Proyectos/Tareas.md"} << "images"
        << "¿Eliminar «Proyectos» y todo su contenido definitivamente? No hay papelera disponible.";
}
// clang-format on

void TestSidebar::deleteCurrentRow()
{
    QFETCH(QString, current);
    QFETCH(QStringList, also_selected);
    QFETCH(QString, next_current);
    QFETCH(QString, question);
    Fixture f;
    QVERIFY(f.ready());
    // Proyectos itself is expanded, so its children are listed before the delete.
    f.reveal(QStringLiteral("Proyectos"), true);
    f.make_current(current);
    QItemSelectionModel *selection = f.view()->selectionModel();
    // Rows are added to the selection without moving the current row.
    for (const QString &id : also_selected)
        selection->select(f.index_of(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The current row plus the extra rows, so the selection holds them all before the delete.
    QCOMPARE(selection->selectedRows().size(), also_selected.size() + 1);
    // Not const: the deleted entries are removed from it below.
    QStringList disk = listing(f.vault.root());
    QSignalSpy actions(f.sidebar.get(), &Sidebar::note_deleted);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    // Whether the item was still on disk when the main window heard of it:
    // the tabs let go of a note only once it is really gone.
    QList<bool> existed;
    // The receiver is this test object. The lambda records, at emission time, whether the file
    // still exists.
    connect(f.sidebar.get(), &Sidebar::note_deleted, this,
            [&](const QString &id) { existed << QFileInfo::exists(f.vault.path(id)); });

    // Sí confirms the delete.
    DialogAnswers dialogs({press(QStringLiteral("Sí"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    // The confirmation is of its own kind, ModernConfirm.
    QCOMPARE(dialogs.seen.first().kind, QStringLiteral("ModernConfirm"));
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Confirmar Eliminación"));
    QCOMPARE(dialogs.seen.first().message, question);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(actions.size(), 1);
    // One emission, for the current row only.
    QCOMPARE(actions.first(), (QVariantList{current}));
    // One emission, made after the file was already gone.
    QCOMPARE(existed, QList<bool>{false});
    QVERIFY(!QFileInfo::exists(f.vault.path(current)));
    // Drops the deleted entry and everything under it, for example "Proyectos" and
    // "Proyectos/Tareas.md".
    disk.removeIf(
        [&](const QString &entry) { return entry == current || entry.startsWith(current + QLatin1Char('/')); });
    // Nothing else on disk changed.
    QCOMPARE(listing(f.vault.root()), disk);
    // No id of the deleted item or anything below it is still in the model.
    for (const QString &id : f.model()->note_items.keys())
        QVERIFY2(id != current && !id.startsWith(current + QLatin1Char('/')), qPrintable(id));
    // The other selected rows survive, except those inside a deleted folder.
    for (const QString &id : also_selected) {
        if (!id.startsWith(current + QLatin1Char('/')))
            QVERIFY(f.index_of(id).isValid());
    }
    // The expected row is now current.
    QCOMPARE(f.current_id(), next_current);
    QVERIFY(!selected.isEmpty());
    // The last note_selected names that same row.
    QCOMPARE(selected.last().first().toString(), next_current);
}

void TestSidebar::deleteCancelled()
{
    Fixture f;
    QVERIFY(f.ready());
    // Ideas.md is current before the cancelled delete.
    f.make_current(QStringLiteral("Ideas.md"));
    const QStringList disk = listing(f.vault.root());
    QSignalSpy actions(f.sidebar.get(), &Sidebar::note_deleted);

    // Cancelar answers the confirmation.
    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QVERIFY(!dialogs.left_open);
    // Nothing emitted, nothing on disk changed, and the current row stays.
    QCOMPARE(actions.size(), 0);
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(f.current_id(), QStringLiteral("Ideas.md"));
}

void TestSidebar::deleteConfirmationDefaultsToCancel()
{
    Fixture f;
    QVERIFY(f.ready());
    // A folder with content, so a wrong default would delete a lot.
    f.make_current(QStringLiteral("Proyectos"));
    const QStringList disk = listing(f.vault.root());

    // Return in the question must not delete a folder with everything in it.
    DialogAnswers dialogs({[](ModernDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QVERIFY(!dialogs.left_open);
    // Return left the disk as it was.
    QCOMPARE(listing(f.vault.root()), disk);
}

// clang-format off
void TestSidebar::selectedRowShowsOneMarker_data()
{
    // Each row gives the theme name and the row to select.
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("id");
    QTest::newRow("nominal: a top-level note") << "Dark" << "Diario.md";
    QTest::newRow("nominal: a folder one level down") << "Dark" << "Proyectos/Viejos";
    // The light theme is checked as well.
    QTest::newRow("nominal: a nested note, light theme") << "Light" << "Proyectos/Tareas.md";
}
// clang-format on

void TestSidebar::selectedRowShowsOneMarker()
{
    QFETCH(QString, theme);
    QFETCH(QString, id);
    Fixture f;
    QVERIFY(f.ready());
    // The theme is applied by name.
    f.sidebar->apply_theme(theme);
    f.reveal(id);
    // Expands the parents and selects the row.
    f.make_current(id);
    // Pending events are handled, so the selection is painted before the grab.
    QCoreApplication::processEvents();

    // Runs of blue (the marker, also where a tinted band covers it) along the
    // middle of the selected row, up to the item's icon: one, at the item's
    // left edge, and in the marker's own colour.
    const QColor marker = ThemeManager::get_selection_marker_color(theme);
    // The rectangle of the selected row within the viewport.
    const QRect row = f.view()->visualRect(f.index_of(id));
    // The viewport is grabbed as an image, so its pixels can be read.
    const QImage shot = f.view()->viewport()->grab().toImage();
    QList<QPair<int, int>> runs; // start, width
    // The scan runs from the viewport's left edge to two pixels past the end of the bar, so a
    // wider bar or a second marker on the left is caught.
    for (int x = 0; x < row.left() + SelectionMarkerDelegate::bar_width + 2; ++x) {
        const QColor pixel = shot.pixelColor(x, row.center().y());
        // A pixel counts as blue when its blue part is at least 60 above its red.
        if (pixel.blue() - pixel.red() < 60)
            continue;
        // A pixel right after the last run extends it. Otherwise it starts a new run.
        if (!runs.isEmpty() && runs.last().first + runs.last().second == x)
            ++runs.last().second;
        else
            runs.append({x, 1});
    }
    // Exactly one run, starting at the row's left edge and exactly bar_width wide.
    QCOMPARE(runs, (QList<QPair<int, int>>{{row.left(), SelectionMarkerDelegate::bar_width}}));
    // The row's first pixel has exactly the marker colour.
    QCOMPARE(shot.pixelColor(row.left(), row.center().y()), marker);
}

void TestSidebar::failedDeleteSaysWhy()
{
    Fixture f;
    QVERIFY(f.ready());
    // Ideas.md is current before its file is removed.
    f.make_current(QStringLiteral("Ideas.md"));
    // Gone behind the program's back: the store cannot delete it any more.
    QVERIFY(QFile::remove(f.vault.path(QStringLiteral("Ideas.md"))));

    // Sí confirms the delete, then Cerrar closes the error alert.
    DialogAnswers dialogs({press(QStringLiteral("Sí")), press(QStringLiteral("Cerrar"))});
    f.sidebar->delete_note();

    // Two dialogs opened, and the second is the alert.
    QCOMPARE(dialogs.seen.size(), 2);
    QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
    QCOMPARE(dialogs.seen.last().title, QStringLiteral("Error"));
    // Only the prefix is fixed. The store's reason follows it.
    QVERIFY2(dialogs.seen.last().message.startsWith(QLatin1String("No se pudo eliminar: ")),
             qPrintable(dialogs.seen.last().message));
    QVERIFY(!dialogs.left_open);
    // The rows show the disk as it is now.
    QVERIFY(!f.model()->note_items.contains(QStringLiteral("Ideas.md")));
    QVERIFY(f.model()->note_items.contains(QStringLiteral("Diario.md")));
}

// clang-format off
void TestSidebar::selectNote_data()
{
    // Each row gives the id to select, whether its folder is expanded first, and whether it should
    // become current.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("expand_first");
    QTest::addColumn<bool>("becomes_current");

    QTest::newRow("nominal: listed note") << "Ideas.md" << false << true;
    QTest::newRow("nominal: note in an expanded folder") << "Proyectos/Tareas.md" << true << true;
    // Without an expanded folder, the nested note is not found.
    QTest::newRow("robustness: note in a never-expanded folder") << "Proyectos/Tareas.md" << false << false;
    // An empty id does nothing.
    QTest::newRow("robustness: empty id") << "" << false << false;
    QTest::newRow("robustness: unknown id") << "Nada.md" << false << false;
}
// clang-format on

void TestSidebar::selectNote()
{
    QFETCH(QString, id);
    QFETCH(bool, expand_first);
    QFETCH(bool, becomes_current);
    Fixture f;
    QVERIFY(f.ready());
    // The reveal happens only in the expand_first row.
    if (expand_first)
        f.reveal(id);
    // Diario.md is current first, so a failed lookup can be seen leaving it there.
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // select_note only looks among the rows already listed.
    f.sidebar->select_note(id);

    QCOMPARE(f.current_id(), becomes_current ? id : QStringLiteral("Diario.md"));
    // An emission happens only when the current row really changes.
    QCOMPARE(selected.size(), becomes_current ? 1 : 0);
    if (!expand_first) {
        // Nothing was listed or expanded to look for it.
        QVERIFY(!f.view()->isExpanded(f.index_of(QStringLiteral("Proyectos"))));
        // The folder's children are still pending, so nothing was read from disk.
        QVERIFY(f.model()->note_items.value(QStringLiteral("Proyectos"))->data(NoteTreeModel::PendingRole).toBool());
    }
}

void TestSidebar::selectedNotes()
{
    Fixture f;
    QVERIFY(f.ready());
    // Rows are selected without any current row.
    QItemSelectionModel *selection = f.view()->selectionModel();
    for (const char *id : {"Proyectos", "Ideas.md", "Diario.md"})
        selection->select(f.index_of(QString::fromUtf8(id)), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Returns the selected rows as (id, title) pairs.
    Pairs notes = f.sidebar->get_selected_notes();

    // QPair sorts by its first member, the id, so the result no longer depends on selection order.
    std::sort(notes.begin(), notes.end());
    // Folders are included, with the folder's name as title.
    QCOMPARE(notes, (Pairs{{"Diario.md", "Diario"}, {"Ideas.md", "Ideas"}, {"Proyectos", "Proyectos"}}));
}

// clang-format off
void TestSidebar::drop_data()
{
    // Each row gives the item to drag, where to drop it, and the id expected afterwards.
    QTest::addColumn<QString>("dragged");
    // An empty target means the vault root.
    QTest::addColumn<QString>("target"); // empty: the vault root
    // An empty new_id means nothing should move.
    QTest::addColumn<QString>("new_id"); // empty: nothing moves

    QTest::newRow("nominal: note into a folder") << "Ideas.md" << "Archivo" << "Archivo/Ideas.md";
    QTest::newRow("nominal: note out of a folder to the root") << "Proyectos/Tareas.md" << "" << "Tareas.md";
    QTest::newRow("nominal: folder into a folder") << "Archivo" << "Proyectos" << "Proyectos/Archivo";
    // Dropping a folder onto itself is refused.
    QTest::newRow("robustness: folder onto itself") << "Proyectos" << "Proyectos" << "";
    // So is dropping it into its own sub-folder.
    QTest::newRow("robustness: folder into its own sub-folder") << "Proyectos" << "Proyectos/Viejos" << "";
    // The destination already holds Proyectos/Ideas.md, so the name is taken.
    QTest::newRow("robustness: name taken at the destination") << "Ideas.md" << "Proyectos" << "";
}
// clang-format on

void TestSidebar::drop()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QString, new_id);
    Fixture f;
    QVERIFY(f.ready());
    // Both the dragged item and the target are made listable. An empty target expands nothing.
    f.reveal(dragged);
    f.reveal(target);
    const QStringList disk = listing(f.vault.root());
    // The expanded folders are recorded before the drop.
    const QStringList open_before = expanded_ids(f);
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);
    // The payload is built from the dragged item's source index.
    const std::unique_ptr<QMimeData> payload(f.model()->mimeData({f.model()->note_items.value(dragged)->index()}));
    // The vault root is the invalid index.
    const QModelIndex parent = target.isEmpty() ? QModelIndex() : f.model()->note_items.value(target)->index();

    const bool moved = f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1, parent);

    // dropMimeData returns true exactly when something moved.
    QCOMPARE(moved, !new_id.isEmpty());
    // A refused drop changes nothing and leaves the dragged row in place.
    if (new_id.isEmpty()) {
        QCOMPARE(listing(f.vault.root()), disk);
        QCOMPARE(changed.size(), 0);
        QVERIFY(f.index_of(dragged).isValid());
        return;
    }
    // The item is at its new path on disk and gone from the old one.
    QVERIFY(QFileInfo::exists(f.vault.path(new_id)));
    QVERIFY(!QFileInfo::exists(f.vault.path(dragged)));
    QCOMPARE(changed.size(), 1);
    // One emission, old id then new id.
    QCOMPARE(changed.first(), (QVariantList{dragged, new_id}));
    // The tree is listed again, the folders open before still open.
    QCOMPARE(expanded_ids(f), open_before);
    // The top-level part of the new id is listed again. For example, "Archivo/Ideas.md" gives
    // "Archivo".
    QVERIFY(f.index_of(new_id.section(QLatin1Char('/'), 0, 0)).isValid());
}

// clang-format off
void TestSidebar::dropKeepsExpandedFolders_data()
{
    // The folders expanded before the drop are listed parents first, because a child only has an
    // index once its parent is listed.
    QTest::addColumn<QStringList>("expanded"); // before the drop, parents first
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // empty: the vault root
    // The folders expected expanded after the drop.
    QTest::addColumn<QStringList>("expected"); // expanded after it

    QTest::newRow("nominal: a note moved leaves the open folders open")
        << QStringList{"Proyectos", "Proyectos/Viejos", "Archivo"} << "Diario.md" << "Archivo"
        << QStringList{"Archivo", "Proyectos", "Proyectos/Viejos"};
    // Moving a note into a closed folder leaves that folder closed.
    QTest::newRow("nominal: a note moved into a closed folder leaves it closed")
        << QStringList{"Proyectos"} << "Diario.md" << "Archivo" << QStringList{"Proyectos"};
    // Every open folder inside Proyectos stays open, renamed under "Archivo/".
    QTest::newRow("nominal: the open folders inside a moved folder stay open at their new ids")
        << QStringList{"Proyectos", "Proyectos/Viejos", "Proyectos/Viejos/2023", "Archivo"} << "Proyectos" << "Archivo"
        << QStringList{"Archivo", "Archivo/Proyectos", "Archivo/Proyectos/Viejos", "Archivo/Proyectos/Viejos/2023"};
    // An open folder moved to the root keeps its open sub-folder open.
    QTest::newRow("nominal: a folder moved out to the root keeps its open sub-folder open")
        << QStringList{"Archivo", "Archivo/Caja", "Archivo/Caja/Dentro"} << "Archivo/Caja" << ""
        << QStringList{"Archivo", "Caja", "Caja/Dentro"};
    QTest::newRow("robustness: a refused drop changes nothing")
        << QStringList{"Proyectos", "Proyectos/Viejos"} << "Proyectos" << "Proyectos/Viejos"
        << QStringList{"Proyectos", "Proyectos/Viejos"};
}
// clang-format on

void TestSidebar::dropKeepsExpandedFolders()
{
    QFETCH(QStringList, expanded);
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    Fixture f;
    // These files are added after the sidebar was built.
    f.vault.add(QStringLiteral("Proyectos/Viejos/2023/Plan.md"), "plan");
    f.vault.add(QStringLiteral("Archivo/Caja/Dentro/Nota.md"), "nota");
    // The model reloads, so the new folders appear before ready().
    f.model()->load_notes();
    QVERIFY(f.ready());
    // Expanded in list order, parents first, so each index_of finds a listed row.
    for (const QString &id : expanded)
        f.view()->expand(f.index_of(id));
    // Confirms the starting state before the drop.
    QCOMPARE(expanded_ids(f), sorted(expanded));
    const std::unique_ptr<QMimeData> payload(f.model()->mimeData({f.model()->note_items.value(dragged)->index()}));
    const QModelIndex parent = target.isEmpty() ? QModelIndex() : f.model()->note_items.value(target)->index();

    // The result is not checked; the refused row is covered by the expected state.
    f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1, parent);

    // The expanded folders afterwards match what the row expects.
    QCOMPARE(expanded_ids(f), sorted(expected));
    // Open, each shows its rows as read from disk.
    for (const QString &id : expected) {
        // Each open folder was read, not left pending.
        QVERIFY(!f.model()->note_items.value(id)->data(NoteTreeModel::PendingRole).toBool());
        // Its row count matches what the store reports on disk.
        QCOMPARE(f.sidebar->proxy_model->rowCount(f.index_of(id)), int(f.fm->get_children(id).size()));
    }
}

void TestSidebar::newStoreGivesANewTree()
{
    // A second vault and store, separate from the fixture's.
    VaultFixture other;
    other.add(QStringLiteral("Otra.md"));
    other.add(QStringLiteral("Caja/Dentro.md"));
    // other_fm is declared before f, so f's sidebar is destroyed first.
    FileManager other_fm(other.root());
    Fixture f;
    QVERIFY(f.ready());
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // The sidebar switches to the other store.
    f.sidebar->set_file_manager(&other_fm);

    // It still shows the tree, not a results list.
    QVERIFY(f.sidebar->showing_tree());
    // "images" appears although it was never added; the store made it.
    QCOMPARE(ids_of(f.model()), (QStringList{"Caja", "Otra.md", "images"}));
    // Three top-level rows, matching the three ids.
    QCOMPARE(f.sidebar->proxy_model->rowCount(), 3);
    // Drops in the new tree still reach the sidebar's signal, once.
    const std::unique_ptr<QMimeData> payload(
        f.model()->mimeData({f.model()->note_items.value(QStringLiteral("Otra.md"))->index()}));
    // The drop is done in the new model.
    QVERIFY(f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1,
                                    f.model()->note_items.value(QStringLiteral("Caja"))->index()));
    // The file moved inside the other vault.
    QVERIFY(QFileInfo::exists(other.path(QStringLiteral("Caja/Otra.md"))));
    // Exactly one emission, so the new model reaches the sidebar's signal only once.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), (QVariantList{QStringLiteral("Otra.md"), QStringLiteral("Caja/Otra.md")}));
    f.sidebar->set_file_manager(f.fm.get()); // the sidebar must not outlive its store
}

// clang-format off
void TestSidebar::resultsList_data()
{
    // Each row gives the result row to use and the id and title expected from it.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");

    // A nested note can appear as a search result.
    QTest::newRow("nominal: note in a folder") << 0 << "Proyectos/Tareas.md" << "Tareas";
    QTest::newRow("nominal: top-level note") << 1 << "Ideas.md" << "Ideas";
    // A result always opens as a note, whatever its item says.
    QTest::newRow("robustness: result flagged as a folder") << 2 << "Archivo" << "Archivo";
}
// clang-format on

void TestSidebar::resultsList()
{
    QFETCH(int, row);
    QFETCH(QString, id);
    QFETCH(QString, title);
    Fixture f;
    QVERIFY(f.ready());
    // A plain model stands in for search results. appendRow takes ownership of each NoteItem.
    QStandardItemModel results;
    results.appendRow(new NoteItem(QStringLiteral("Tareas"), QStringLiteral("Proyectos/Tareas.md"), false));
    results.appendRow(new NoteItem(QStringLiteral("Ideas"), QStringLiteral("Ideas.md"), false));
    // This item is flagged as a folder, for the robustness row.
    results.appendRow(new NoteItem(QStringLiteral("Archivo"), QStringLiteral("Archivo"), true));
    // Setting a new model gives the view a new selection model, so the handler must be connected
    // again.
    f.view()->setModel(&results);
    connect(f.view()->selectionModel(), &QItemSelectionModel::currentChanged, f.sidebar.get(),
            &Sidebar::on_selection_changed);
    // With this model in place, the sidebar no longer reports a tree.
    QVERIFY(!f.sidebar->showing_tree());
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    QSignalSpy tabs(f.sidebar.get(), &Sidebar::open_in_new_tab);
    // The result row this data row tests.
    const QModelIndex result = results.index(row, 0);

    // is_folder is false even for the item flagged as a folder.
    f.view()->setCurrentIndex(result);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{id, false, title}));

    // The position of the result is taken while that row is current.
    const QPoint pos = f.view()->visualRect(result).center();
    // Another row is made current, so a press that moved the current row would show.
    f.view()->setCurrentIndex(results.index(row == 0 ? 1 : 0, 0));
    // Only what the middle press causes is counted.
    selected.clear();
    // The middle press opens a tab without selecting anything.
    press_on_viewport(f.view(), pos, Qt::MiddleButton);
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.first(), (QVariantList{id, false, title}));
    QCOMPARE(selected.size(), 0);

    // The results list offers the note menu, and the clicked result becomes current without
    // emitting.
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(pos));
    QCOMPARE(entries_of(*menu), note_menu);
    QCOMPARE(f.view()->currentIndex(), result);
    QCOMPARE(selected.size(), 0);

    // select_note is ignored while results are shown.
    f.sidebar->select_note(QStringLiteral("Diario.md"));
    QCOMPARE(f.view()->currentIndex(), result);
    QCOMPARE(selected.size(), 0);

    // The search box puts the tree back and attaches the handler again.
    f.view()->setModel(f.sidebar->proxy_model);
    // The tree model is back, with a new selection model, so the handler is connected again.
    connect(f.view()->selectionModel(), &QItemSelectionModel::currentChanged, f.sidebar.get(),
            &Sidebar::on_selection_changed);
    QVERIFY(f.sidebar->showing_tree());
    // The view shows all of the tree's top-level rows again.
    QCOMPARE(f.view()->model()->rowCount(), f.model()->rowCount());
    // select_note works again and emits for the folder.
    f.sidebar->select_note(QStringLiteral("Proyectos"));
    QCOMPARE(f.current_id(), QStringLiteral("Proyectos"));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{QStringLiteral("Proyectos"), true, QStringLiteral("Proyectos")}));
}

// clang-format off
void TestSidebar::resultsListIgnoresTreeCommands_data()
{
    // Tree commands that must do nothing while results are shown.
    QTest::addColumn<QString>("command");
    QTest::newRow("robustness: rename") << "rename_note_dialog";
    QTest::newRow("robustness: delete") << "delete_note";
    QTest::newRow("robustness: sibling note") << "add_sibling_note";
    QTest::newRow("robustness: sibling folder") << "add_sibling_folder";
    QTest::newRow("robustness: child note") << "add_child_note";
    QTest::newRow("robustness: child folder") << "add_child_folder";
}
// clang-format on

void TestSidebar::resultsListIgnoresTreeCommands()
{
    QFETCH(QString, command);
    Fixture f;
    QVERIFY(f.ready());
    // A plain results model with one note, made current. No handler is connected to the new
    // selection model.
    QStandardItemModel results;
    results.appendRow(new NoteItem(QStringLiteral("Ideas"), QStringLiteral("Ideas.md"), false));
    f.view()->setModel(&results);
    f.view()->setCurrentIndex(results.index(0, 0));
    // The disk and the ids are snapshots taken before the command.
    const QStringList disk = listing(f.vault.root());
    const QStringList ids = ids_of(f.model());
    QSignalSpy actions(f.sidebar.get(), &Sidebar::note_deleted);
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // Any dialog that opened would be recorded.
    DialogAnswers dialogs;
    (f.sidebar.get()->*command_named(command))();

    // No dialog, no change on disk or in the tree, and no signal.
    QCOMPARE(dialogs.seen.size(), 0);
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(ids_of(f.model()), ids);
    QCOMPARE(actions.size(), 0);
    QCOMPARE(changed.size(), 0);
    // The tree model is put back before `results`, which was declared after f, goes out of scope
    // first.
    f.view()->setModel(f.sidebar->proxy_model);
}

// Creates the QApplication that the widgets need and runs the slots above.
QTEST_MAIN(TestSidebar)
#include "test_sidebar.moc"
