/*
 * Checks how rows of the sidebar's view become current and what the Sidebar announces about them.
 * Choosing a row emits note_selected, middle clicks and menu entries emit open_in_new_tab, and
 * focus, placeholder rows and right presses emit nothing. Input arrives either as real mouse and
 * focus events on the view or as direct calls to the Sidebar's handlers and builders, such as
 * on_selection_changed and build_context_menu. The last two tests put a plain QStandardItemModel
 * of search results on the view, where the sidebar must still open notes but ignore tree commands,
 * and then put the sidebar's own model back.
 */
#include "sidebar/sidebar_fixture.h"

#include <QtTest>

// Choosing rows in the tree and in the results list: the mouse, the focus,
// the context menu, the marker, and selecting a note from outside.
class TestSidebarRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // note_selected carries the id, whether it is a folder, and the shown title: a .md note loses
    // its extension, and an image keeps its full file name.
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
    void selectedRowShowsOneMarker_data();
    void selectedRowShowsOneMarker();
    void selectNote_data();
    void selectNote();
    void selectedNotes();
    void resultsList_data();
    void resultsList();
    void resultsListIgnoresTreeCommands_data();
    void resultsListIgnoresTreeCommands();
};

void TestSidebarRows::initTestCase()
{
    use_test_settings();
}

void TestSidebarRows::cleanupTestCase()
{
    QSettings().clear();
}

// clang-format off
void TestSidebarRows::currentRowChange_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("is_folder");
    QTest::addColumn<QString>("title");

    QTest::newRow("nominal: note shows its title without extension") << "Ideas.md" << false << "Ideas";
    QTest::newRow("nominal: image keeps its file name") << "foto.png" << false << "foto.png";
    QTest::newRow("nominal: folder") << "Proyectos" << true << "Proyectos";
    QTest::newRow("nominal: note inside an expanded folder") << "Proyectos/Tareas.md" << false << "Tareas";
}
// clang-format on

void TestSidebarRows::currentRowChange()
{
    QFETCH(QString, id);
    QFETCH(bool, is_folder);
    QFETCH(QString, title);
    SidebarFixture f;
    QVERIFY(f.ready());
    // The spy is created after reveal, so only the change of current row is counted.
    f.reveal(id);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // Exactly one emission for one change of current row.
    f.make_current(id);

    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{id, is_folder, title}));
}

void TestSidebarRows::placeholderRowEmitsNothing()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    // Row 0 under the unopened Proyectos is the placeholder shown before the folder's children are
    // read.
    const QModelIndex placeholder = f.sidebar->model()->index(0, 0, f.index_of(QStringLiteral("Proyectos")));
    QCOMPARE(placeholder.data().toString(), QStringLiteral("Loading..."));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // Through the handler itself: making the row current in the view would
    // scroll to it, expand the folder and replace the placeholder first.
    f.sidebar->on_selection_changed(placeholder, QModelIndex());

    QCOMPARE(selected.size(), 0);
}

void TestSidebarRows::clickTogglesAFolder()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    const QPoint pos = f.center_of(QStringLiteral("Proyectos"));

    // The first left click on a folder opens it and, since it also makes the row current, emits
    // note_selected once.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(f.view()->isExpanded(f.index_of(QStringLiteral("Proyectos"))));
    QVERIFY(f.index_of(QStringLiteral("Proyectos/Tareas.md")).isValid());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{QStringLiteral("Proyectos"), true, QStringLiteral("Proyectos")}));

    // The second click closes the folder; the row is already current, so the count stays at one.
    QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
    QVERIFY(!f.view()->isExpanded(f.index_of(QStringLiteral("Proyectos"))));
    QCOMPARE(selected.size(), 1);
}

// clang-format off
void TestSidebarRows::middleClick_data()
{
    QTest::addColumn<QString>("target"); // empty: the space below the rows
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("current_after");

    QTest::newRow("nominal: note opens in a new tab") << "Ideas.md" << true << "Ideas" << "Diario.md";
    QTest::newRow("nominal: image opens in a new tab") << "foto.png" << true << "foto.png" << "Diario.md";
    // Not consumed: the view handles the press as usual and moves the current row.
    QTest::newRow("robustness: folder goes on to the view") << "Proyectos" << false << "" << "Proyectos";
    // A press below the rows hits no item, so the current row stays Diario.md.
    QTest::newRow("robustness: empty space goes on to the view") << "" << false << "" << "Diario.md";
}
// clang-format on

void TestSidebarRows::middleClick()
{
    QFETCH(QString, target);
    QFETCH(bool, opens);
    QFETCH(QString, title);
    QFETCH(QString, current_after);
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Diario.md"));
    const QPoint pos = target.isEmpty() ? f.empty_space() : f.center_of(target);
    // The point must hit the intended row, or no row for empty space, before the press is judged.
    QCOMPARE(f.id_at(pos), target);
    QSignalSpy tabs(f.sidebar.get(), &Sidebar::open_in_new_tab);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    press_on_viewport(f.view(), pos, Qt::MiddleButton);

    if (opens) {
        QCOMPARE(tabs.size(), 1);
        // The tab signal carries the same three values as note_selected; the note opens without
        // becoming current, so nothing is selected and Diario.md stays current.
        QCOMPARE(tabs.first(), (QVariantList{target, false, title}));
        QCOMPARE(selected.size(), 0);
    } else {
        QCOMPARE(tabs.size(), 0);
    }
    QCOMPARE(f.current_id(), current_after);
}

void TestSidebarRows::focusChoosesNothing()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    QVERIFY(!f.view()->currentIndex().isValid());
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    // Focus passed on when the focused widget goes away, as a closing tab does.
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    // Sent straight to the view while it has no current row; none may be chosen for it.
    QApplication::sendEvent(f.view(), &focus);
    QCOMPARE(selected.size(), 0);
}

void TestSidebarRows::rightPressDoesNotOpenTheNote()
{
    // A right click reaches the view as a press before the context menu
    // opens; the row must become current without opening its note.
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    // The press comes first and the menu is built at the same point, in the order a right click
    // produces.
    press_on_viewport(f.view(), f.center_of(QStringLiteral("Ideas.md")), Qt::RightButton);
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(f.center_of(QStringLiteral("Ideas.md"))));

    // The pressed row becomes current, yet note_selected must not fire.
    QCOMPARE(f.current_id(), QStringLiteral("Ideas.md"));
    QCOMPARE(selected.size(), 0);
}

// clang-format off
void TestSidebarRows::contextMenuEntries_data()
{
    QTest::addColumn<QString>("target"); // empty: the space below the rows
    QTest::addColumn<QStringList>("entries");

    // A folder with children and an empty folder get the same entries.
    QTest::newRow("nominal: folder") << "Proyectos" << folder_menu;
    QTest::newRow("nominal: empty folder") << "Archivo" << folder_menu;
    QTest::newRow("nominal: note") << "Ideas.md" << note_menu;
    QTest::newRow("nominal: image") << "foto.png" << note_menu;
    // Below the rows the menu offers the empty-space entries.
    QTest::newRow("nominal: empty space") << "" << empty_space_menu;
}
// clang-format on

void TestSidebarRows::contextMenuEntries()
{
    QFETCH(QString, target);
    QFETCH(QStringList, entries);
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    const QPoint pos = target.isEmpty() ? f.empty_space() : f.center_of(target);

    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(pos));

    QCOMPARE(entries_of(*menu), entries);
    // Building the menu over a row makes that row current; over empty space the old current row
    // stays.
    QCOMPARE(f.current_id(), target.isEmpty() ? QStringLiteral("Diario.md") : target);
    QCOMPARE(selected.size(), 0);
}

void TestSidebarRows::contextMenuActsOnTheClickedRow()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy tabs(f.sidebar.get(), &Sidebar::open_in_new_tab);
    QSignalSpy actions(f.sidebar.get(), &Sidebar::export_pdf_requested);
    // Diario.md is current when the menu is built over Ideas.md, so every action must target
    // Ideas.md.
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(f.center_of(QStringLiteral("Ideas.md"))));

    QAction *open = action_named(*menu, QStringLiteral("Abrir en nueva pestaña"));
    QAction *export_pdf = action_named(*menu, QStringLiteral("Exportar a PDF"));
    QAction *rename = action_named(*menu, QStringLiteral("Cambiar nombre"));
    // A missing entry gives a null action, so all three are checked before they are triggered.
    QVERIFY(open && export_pdf && rename);

    open->trigger();
    export_pdf->trigger();
    // The script is set up before the trigger that opens the rename dialog; Cancelar leaves the
    // note as it is.
    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    rename->trigger();

    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.first(), (QVariantList{QStringLiteral("Ideas.md"), false, QStringLiteral("Ideas")}));
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first(), (QVariantList{QStringLiteral("Ideas.md")}));
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambiar nombre"));
    // The rename input is filled in with the clicked row's title.
    QCOMPARE(dialogs.seen.first().text, QStringLiteral("Ideas"));
    QVERIFY(!dialogs.left_open);
}

// clang-format off
void TestSidebarRows::selectedRowShowsOneMarker_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("id");
    QTest::newRow("nominal: a top-level note") << "Dark" << "Diario.md";
    QTest::newRow("nominal: a folder one level down") << "Dark" << "Proyectos/Viejos";
    QTest::newRow("nominal: a nested note, light theme") << "Light" << "Proyectos/Tareas.md";
}
// clang-format on

void TestSidebarRows::selectedRowShowsOneMarker()
{
    QFETCH(QString, theme);
    QFETCH(QString, id);
    SidebarFixture f;
    QVERIFY(f.ready());
    // The theme is applied before the row is made current, and processEvents lets queued events
    // run before the viewport is grabbed.
    f.sidebar->apply_theme(theme);
    f.reveal(id);
    f.make_current(id);
    QCoreApplication::processEvents();

    // Runs of blue (the marker, also where a tinted band covers it) along the
    // middle of the selected row, up to the item's icon: one, at the item's
    // left edge, and in the marker's own colour.
    const QColor marker = ThemeManager::get_selection_marker_color(theme);
    const QRect row = f.view()->visualRect(f.index_of(id));
    const QImage shot = f.view()->viewport()->grab().toImage();
    // Each entry is a run of blue pixels along the row's middle line.
    QList<QPair<int, int>> runs; // start, width
    // The scan goes from the viewport's left edge to two pixels past where the bar should end;
    // with row.left() 20 and bar_width 3, x runs from 0 to 24, so a bar drawn wider or twice is
    // caught.
    for (int x = 0; x < row.left() + SelectionMarkerDelegate::bar_width + 2; ++x) {
        const QColor pixel = shot.pixelColor(x, row.center().y());
        // A pixel counts as blue only when its blue channel exceeds red by 60 or more; any other
        // pixel ends the current run.
        if (pixel.blue() - pixel.red() < 60)
            continue;
        // A blue pixel right after the last run extends that run, otherwise it starts a new one; x
        // 20, 21, 22 give the single run {20, 3}.
        if (!runs.isEmpty() && runs.last().first + runs.last().second == x)
            ++runs.last().second;
        else
            runs.append({x, 1});
    }
    // Exactly one run, starting at the row's left edge and bar_width wide.
    QCOMPARE(runs, (QList<QPair<int, int>>{{row.left(), SelectionMarkerDelegate::bar_width}}));
    // Its first pixel must have the theme's marker colour exactly, not a blend.
    QCOMPARE(shot.pixelColor(row.left(), row.center().y()), marker);
}

// clang-format off
void TestSidebarRows::selectNote_data()
{
    // expand_first reveals the note before select_note is called.
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("expand_first");
    QTest::addColumn<bool>("becomes_current");

    QTest::newRow("nominal: listed note") << "Ideas.md" << false << true;
    QTest::newRow("nominal: note in an expanded folder") << "Proyectos/Tareas.md" << true << true;
    // select_note does not open folders to find an unlisted note, so Diario.md stays current.
    QTest::newRow("robustness: note in a never-expanded folder") << "Proyectos/Tareas.md" << false << false;
    // An empty or unknown id changes nothing and emits nothing.
    QTest::newRow("robustness: empty id") << "" << false << false;
    QTest::newRow("robustness: unknown id") << "Nada.md" << false << false;
}
// clang-format on

void TestSidebarRows::selectNote()
{
    QFETCH(QString, id);
    QFETCH(bool, expand_first);
    QFETCH(bool, becomes_current);
    SidebarFixture f;
    QVERIFY(f.ready());
    if (expand_first)
        f.reveal(id);
    f.make_current(QStringLiteral("Diario.md"));
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    f.sidebar->select_note(id);

    QCOMPARE(f.current_id(), becomes_current ? id : QStringLiteral("Diario.md"));
    QCOMPARE(selected.size(), becomes_current ? 1 : 0);
    if (!expand_first) {
        // Nothing was listed or expanded to look for it.
        QVERIFY(!f.view()->isExpanded(f.index_of(QStringLiteral("Proyectos"))));
        // In the rows that did not reveal it, Proyectos stays closed with its children unread.
        QVERIFY(f.model()->note_items().value(QStringLiteral("Proyectos"))->data(NoteTreeModel::PendingRole).toBool());
    }
}

void TestSidebarRows::selectedNotes()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    QItemSelectionModel *selection = f.view()->selectionModel();
    for (const char *id : {"Proyectos", "Ideas.md", "Diario.md"})
        selection->select(f.index_of(QString::fromUtf8(id)), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Each pair holds an id and its shown title; a folder's title is its name and a note loses
    // .md.
    Pairs notes = f.sidebar->get_selected_notes();

    // The pairs are sorted before comparing, so the order in which they are returned does not
    // matter.
    std::sort(notes.begin(), notes.end());
    QCOMPARE(notes, (Pairs{{"Diario.md", "Diario"}, {"Ideas.md", "Ideas"}, {"Proyectos", "Proyectos"}}));
}

// clang-format off
void TestSidebarRows::resultsList_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("title");

    QTest::newRow("nominal: note in a folder") << 0 << "Proyectos/Tareas.md" << "Tareas";
    QTest::newRow("nominal: top-level note") << 1 << "Ideas.md" << "Ideas";
    // A result always opens as a note, whatever its item says.
    QTest::newRow("robustness: result flagged as a folder") << 2 << "Archivo" << "Archivo";
}
// clang-format on

void TestSidebarRows::resultsList()
{
    QFETCH(int, row);
    QFETCH(QString, id);
    QFETCH(QString, title);
    SidebarFixture f;
    QVERIFY(f.ready());
    // A flat model of search results, built from NoteItems outside the tree model.
    QStandardItemModel results;
    results.appendRow(new NoteItem(QStringLiteral("Tareas"), QStringLiteral("Proyectos/Tareas.md"), false));
    results.appendRow(new NoteItem(QStringLiteral("Ideas"), QStringLiteral("Ideas.md"), false));
    // Flagged as a folder, yet expected to open as a note.
    results.appendRow(new NoteItem(QStringLiteral("Archivo"), QStringLiteral("Archivo"), true));
    // setModel gives the view a new selection model, so the handler has to be connected to the new
    // one.
    f.view()->setModel(&results);
    connect(f.view()->selectionModel(), &QItemSelectionModel::currentChanged, f.sidebar.get(),
            &Sidebar::on_selection_changed);
    QVERIFY(!f.sidebar->showing_tree());
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    QSignalSpy tabs(f.sidebar.get(), &Sidebar::open_in_new_tab);
    const QModelIndex result = results.index(row, 0);

    // Making a result current emits note_selected with false as the folder flag, whatever the item
    // says.
    f.view()->setCurrentIndex(result);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{id, false, title}));

    // The row's centre is kept, then another row is made current so that the middle press lands on
    // a row that is not current.
    const QPoint pos = f.view()->visualRect(result).center();
    f.view()->setCurrentIndex(results.index(row == 0 ? 1 : 0, 0));
    selected.clear();
    // The middle press opens the result in a tab without selecting it.
    press_on_viewport(f.view(), pos, Qt::MiddleButton);
    QCOMPARE(tabs.size(), 1);
    QCOMPARE(tabs.first(), (QVariantList{id, false, title}));
    QCOMPARE(selected.size(), 0);

    // Building the menu over the result makes it current again without an emission, and offers the
    // note entries even for the row flagged as a folder.
    const std::unique_ptr<QMenu> menu(f.sidebar->build_context_menu(pos));
    QCOMPARE(entries_of(*menu), note_menu);
    QCOMPARE(f.view()->currentIndex(), result);
    QCOMPARE(selected.size(), 0);

    // While results are shown, select_note neither moves the current row nor emits.
    f.sidebar->select_note(QStringLiteral("Diario.md"));
    QCOMPARE(f.view()->currentIndex(), result);
    QCOMPARE(selected.size(), 0);

    // The search box puts the tree back and attaches the handler again.
    f.view()->setModel(f.sidebar->model());
    connect(f.view()->selectionModel(), &QItemSelectionModel::currentChanged, f.sidebar.get(),
            &Sidebar::on_selection_changed);
    QVERIFY(f.sidebar->showing_tree());
    // The view now shows as many top-level rows as the tree model has.
    QCOMPARE(f.view()->model()->rowCount(), f.model()->rowCount());
    // With the tree back, select_note finds and announces rows again.
    f.sidebar->select_note(QStringLiteral("Proyectos"));
    QCOMPARE(f.current_id(), QStringLiteral("Proyectos"));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), (QVariantList{QStringLiteral("Proyectos"), true, QStringLiteral("Proyectos")}));
}

// clang-format off
void TestSidebarRows::resultsListIgnoresTreeCommands_data()
{
    // Each name is turned into a call on the Sidebar by command_named.
    QTest::addColumn<QString>("command");
    QTest::newRow("robustness: rename") << "rename_note_dialog";
    QTest::newRow("robustness: delete") << "delete_note";
    QTest::newRow("robustness: sibling note") << "add_sibling_note";
    QTest::newRow("robustness: sibling folder") << "add_sibling_folder";
    QTest::newRow("robustness: child note") << "add_child_note";
    QTest::newRow("robustness: child folder") << "add_child_folder";
}
// clang-format on

void TestSidebarRows::resultsListIgnoresTreeCommands()
{
    QFETCH(QString, command);
    SidebarFixture f;
    QVERIFY(f.ready());
    QStandardItemModel results;
    results.appendRow(new NoteItem(QStringLiteral("Ideas"), QStringLiteral("Ideas.md"), false));
    f.view()->setModel(&results);
    // A result is current, so each command has a row it could act on.
    f.view()->setCurrentIndex(results.index(0, 0));
    const QStringList disk = listing(f.vault.root());
    const QStringList ids = ids_of(f.model());
    QSignalSpy actions(f.sidebar.get(), &Sidebar::note_deleted);
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // No steps are scripted; any dialog that opened would show up in seen.
    DialogAnswers dialogs;
    command_named(command)(*f.sidebar);

    // None of the commands may open a dialog, touch the disk, change the tree's ids or emit.
    QCOMPARE(dialogs.seen.size(), 0);
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(ids_of(f.model()), ids);
    QCOMPARE(actions.size(), 0);
    QCOMPARE(changed.size(), 0);
    // Puts the sidebar's own model back on the view.
    f.view()->setModel(f.sidebar->model());
}

QTEST_MAIN(TestSidebarRows)
#include "test_sidebar_rows.moc"
