/*
 * Drives the sidebar's note and folder creation commands by name against a fixture vault,
 * answering each dialog from a scripted list, then checks which dialogs appeared, the vault
 * listing and the tree rows. Each test slot pairs with a _data slot, and every row builds its own
 * SidebarFixture. Success rows compare the earlier listing plus the one new entry. Refused rows
 * require the listing and top-level row count to stay unchanged. initTestCase calls
 * use_test_settings before any row runs, and cleanupTestCase clears QSettings after all of them.
 */
#include "sidebar/sidebar_fixture.h"

#include <QtTest>

// The tree's commands that create notes and folders: what they ask, where
// the item lands on disk and in the tree, and what they refuse.
class TestSidebarCreation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void creation_data();
    void creation();
    void creationRefused_data();
    void creationRefused();
    void existingFolderIsSelected_data();
    void existingFolderIsSelected();
    void commandsWithoutCurrentRow_data();
    void commandsWithoutCurrentRow();
};

void TestSidebarCreation::initTestCase()
{
    use_test_settings();
}

void TestSidebarCreation::cleanupTestCase()
{
    QSettings().clear();
}

// clang-format off
void TestSidebarCreation::creation_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("current"); // empty: no current row
    QTest::addColumn<QString>("typed");   // null: the dialog is cancelled
    QTest::addColumn<QString>("dialog_title");
    QTest::addColumn<QString>("dialog_label");
    QTest::addColumn<QString>("created"); // on disk, relative to the vault; empty: nothing
    QTest::addColumn<QString>("row_text");

    const QString note_title = QStringLiteral("Nueva Nota");
    const QString note_label = QStringLiteral("Título de la Nota:");
    const QString folder_title = QStringLiteral("Nueva Carpeta");
    const QString folder_label = QStringLiteral("Nombre de la Carpeta:");

    // A spaces-only root note keeps its name and becomes "  .md". The sibling row below with the
    // same kind of name creates nothing, so the two commands treat blank names differently.
    QTest::newRow("nominal: root note named by spaces only keeps them")
        << "add_root_note" << "" << "  " << note_title << note_label << "  .md" << "  ";
    QTest::newRow("nominal: root folder with a row current")
        << "add_root_folder" << "Ideas.md" << "Archivo 2" << folder_title << folder_label << "Archivo 2/"
        << "Archivo 2";
    // Sibling notes trim the typed name, so "  Plan  " becomes "Plan.md". The sibling folder row
    // further down keeps " Sub" untrimmed.
    QTest::newRow("nominal: sibling note trims the name")
        << "add_sibling_note" << "Ideas.md" << "  Plan  " << "Nueva nota" << "Título de la nota:" << "Plan.md"
        << "Plan";
    // A sibling lands in the current row's folder, so Proyectos/Tareas.md leads to
    // Proyectos/Plan.md.
    QTest::newRow("nominal: sibling note beside a row inside a folder")
        << "add_sibling_note" << "Proyectos/Tareas.md" << "  Plan  " << "Nueva nota" << "Título de la nota:"
        << "Proyectos/Plan.md" << "Plan";
    QTest::newRow("robustness: sibling note named by spaces only")
        << "add_sibling_note" << "Ideas.md" << "   " << "Nueva nota" << "Título de la nota:" << "" << "";
    // With no current row, the sibling command shows the root-note wording "Nueva Nota" rather
    // than the sibling wording "Nueva nota".
    QTest::newRow("nominal: sibling note without a current row asks for a root note")
        << "add_sibling_note" << "" << "Suelta" << note_title << note_label << "Suelta.md" << "Suelta";
    QTest::newRow("nominal: sibling folder keeps surrounding spaces")
        << "add_sibling_folder" << "Proyectos/Tareas.md" << " Sub" << folder_title << folder_label
        << "Proyectos/ Sub/" << " Sub";
    QTest::newRow("nominal: sibling folder without a current row asks for a root folder")
        << "add_sibling_folder" << "" << "Raíz" << folder_title << folder_label << "Raíz/" << "Raíz";
    // Archivo is never revealed here; the check at the end of creation() requires it to be
    // expanded afterwards.
    QTest::newRow("nominal: child note in a never-expanded folder")
        << "add_child_note" << "Archivo" << "Hija" << note_title << note_label << "Archivo/Hija.md" << "Hija";
    QTest::newRow("nominal: child folder")
        << "add_child_folder" << "Proyectos" << "Nueva" << "Nueva Subcarpeta" << "Nombre de la Subcarpeta:"
        << "Proyectos/Nueva/" << "Nueva";
    QTest::newRow("robustness: cancelled dialog") << "add_root_note" << "" << QString() << note_title << note_label
                                                  << "" << "";
}
// clang-format on

void TestSidebarCreation::creation()
{
    QFETCH(QString, command);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, dialog_title);
    QFETCH(QString, dialog_label);
    QFETCH(QString, created);
    QFETCH(QString, row_text);
    SidebarFixture f;
    QVERIFY(f.ready());
    // The current row is revealed and made current before the snapshots, so the later comparisons
    // see only what the command changed.
    f.reveal(current);
    f.make_current(current);
    // The expected listing is this snapshot plus the created path, re-sorted. Comparing it with a
    // fresh listing therefore relies on listing returning its entries sorted.
    QStringList expected_disk = listing(f.vault.root());
    const int items_before = int(f.model()->note_items().size());

    // Only one answer is scripted, so a second dialog from the command would go unanswered and
    // show up in seen or left_open.
    DialogAnswers dialogs({answer(typed)});
    command_named(command)(*f.sidebar);

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().kind, QStringLiteral("ModernInput"));
    QCOMPARE(dialogs.seen.first().title, dialog_title);
    QCOMPARE(dialogs.seen.first().message, dialog_label);
    QVERIFY(!dialogs.left_open);
    if (!created.isEmpty()) {
        expected_disk << created;
        expected_disk.sort();
    }
    QCOMPARE(listing(f.vault.root()), expected_disk);
    // When nothing was created, the model must hold exactly as many note items as before.
    if (created.isEmpty()) {
        QCOMPARE(int(f.model()->note_items().size()), items_before);
        return;
    }

    // A trailing slash marks a folder in the created column. "Proyectos/Nueva/" becomes the id
    // "Proyectos/Nueva" for lookup, and the slash also drives the is_folder check.
    const QString id = created.endsWith(QLatin1Char('/')) ? created.chopped(1) : created;
    const QModelIndex row = f.index_of(id);
    QVERIFY2(row.isValid(), qPrintable(id));
    QCOMPARE(row.data().toString(), row_text);
    QCOMPARE(f.sidebar->item_at(row)->is_folder(), created.endsWith(QLatin1Char('/')));
    // A top-level row's parent index yields no item, and the expected parent is then a null
    // QString. For "Plan.md" the check passes only when parent_of gives an empty string.
    const NoteItem *parent = f.sidebar->item_at(row.parent());
    QCOMPARE(parent ? parent->note_id() : QString(), parent_of(id));
    // Child commands must leave the parent row expanded so that the new row can be seen.
    if (command.startsWith(QLatin1String("add_child")))
        QVERIFY(f.view()->isExpanded(f.index_of(current)));
}

// clang-format off
void TestSidebarCreation::creationRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typed"); // null: no question comes before the notice
    QTest::addColumn<QString>("alert_title");
    QTest::addColumn<QString>("alert_message");

    const QString slash = QStringLiteral("El nombre no puede contener '/'.");
    // Slash, dot, control-character, hidden and length checks all end in an alert titled "Error"
    // after the name is typed.
    QTest::newRow("robustness: slash in a root note name") << "add_root_note" << "" << "a/b" << "Error" << slash;
    QTest::newRow("robustness: slash in a root folder name") << "add_root_folder" << "" << "x/y" << "Error" << slash;
    // The slash is still refused after trimming " a/b ".
    QTest::newRow("robustness: slash in a trimmed sibling note name")
        << "add_sibling_note" << "Ideas.md" << " a/b " << "Error" << slash;
    QTest::newRow("robustness: slash in a child folder name")
        << "add_child_folder" << "Proyectos" << "Sub/Dir" << "Error" << slash;
    QTest::newRow("robustness: a folder named .") << "add_child_folder" << "Proyectos" << "." << "Error"
                                                   << "El nombre no puede ser '.' ni '..'.";
    QTest::newRow("robustness: a note named . inside a folder") << "add_child_note" << "Proyectos" << "." << "Error"
                                                                 << "El nombre no puede ser '.' ni '..'.";
    // The NUL sits in the middle of the name, so it is rejected even though the name starts like
    // an existing folder.
    QTest::newRow("robustness: a pasted NUL") << "add_sibling_folder" << "Proyectos" << QStringLiteral("Proyectos") + QChar(0) + QStringLiteral("x")
                                              << "Error" << "El nombre no puede contener caracteres de control (como saltos de línea).";
    QTest::newRow("robustness: a pasted line break") << "add_root_note" << "" << "a\nb" << "Error"
                                                     << "El nombre no puede contener caracteres de control (como saltos de línea).";
    QTest::newRow("robustness: a hidden name") << "add_root_note" << "" << ".oculta" << "Error"
                                               << "Los nombres que empiezan por '.' quedan ocultos.";
    // Adding ".md" to 253 'n' characters gives 256 bytes, one more than the stated limit.
    QTest::newRow("robustness: a name too long for the disk") << "add_root_note" << "" << QString(253, QLatin1Char('n'))
                                                              << "Error" << "El nombre es demasiado largo (máximo 255 bytes).";
    // The name matches an existing note file, so the refusal comes from the store. Its reason
    // follows "No se pudo crear:" in the message.
    QTest::newRow("robustness: the store refuses a folder over a note") << "add_root_folder" << "" << "Diario.md"
                                                                        << "Error" << "No se pudo crear: Una parte de la ruta no es una carpeta";
    // "Ideas" would become Ideas.md, which is already in the vault.
    QTest::newRow("robustness: a note whose file exists") << "add_root_note" << "" << "Ideas" << "Error"
                                                          << "No se pudo crear: Ya existe un archivo o carpeta con ese nombre";
    // Child commands with no current row show the notice straight away, so no name is typed first.
    QTest::newRow("robustness: child note without a current row")
        << "add_child_note" << "" << QString() << "Sin Selección" << "Por favor seleccione una nota padre primero.";
    QTest::newRow("robustness: child folder without a current row")
        << "add_child_folder" << "" << QString() << "Sin Selección"
        << "Por favor seleccione un elemento padre primero.";
}
// clang-format on

void TestSidebarCreation::creationRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, current);
    QFETCH(QString, typed);
    QFETCH(QString, alert_title);
    QFETCH(QString, alert_message);
    SidebarFixture f;
    QVERIFY(f.ready());
    // Unlike creation(), this test does not reveal the row; it only makes it current.
    f.make_current(current);
    const QStringList disk = listing(f.vault.root());
    const int top_rows = f.sidebar->model()->rowCount();

    // An optional typed answer is followed by pressing "Cerrar" on the alert. The alert is
    // therefore always the last dialog seen.
    QList<DialogStep> steps;
    if (!typed.isNull())
        steps << type_and_accept(typed);
    steps << press(QStringLiteral("Cerrar"));
    DialogAnswers dialogs(steps);
    command_named(command)(*f.sidebar);

    // The dialog count is one alert alone, or one input plus the alert.
    QCOMPARE(dialogs.seen.size(), typed.isNull() ? 1 : 2);
    QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
    QCOMPARE(dialogs.seen.last().title, alert_title);
    QCOMPARE(dialogs.seen.last().message, alert_message);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(listing(f.vault.root()), disk);
    // A child command may still expand the current row, listing what was on disk.
    for (const QString &id : ids_of(f.model()))
        QVERIFY2(disk.contains(id) || disk.contains(id + QLatin1Char('/')), qPrintable(id));
    // The top-level row count must not change, so no phantom row may be inserted.
    QCOMPARE(f.sidebar->model()->rowCount(), top_rows);
}

// clang-format off
void TestSidebarCreation::existingFolderIsSelected_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existing");

    // Each name matches a folder already on disk. The command must select that folder instead of
    // creating anything.
    QTest::newRow("nominal: root folder") << "add_root_folder" << "Ideas.md" << "Proyectos" << "Proyectos";
    QTest::newRow("nominal: sibling folder") << "add_sibling_folder" << "Diario.md" << "Archivo" << "Archivo";
    QTest::newRow("nominal: child folder of an expanded folder")
        << "add_child_folder" << "Proyectos" << "Viejos" << "Proyectos/Viejos";
}
// clang-format on

void TestSidebarCreation::existingFolderIsSelected()
{
    QFETCH(QString, command);
    QFETCH(QString, current);
    QFETCH(QString, name);
    QFETCH(QString, existing);
    SidebarFixture f;
    QVERIFY(f.ready());
    // The existing folder is revealed first so that its parent's rows are loaded before being
    // counted.
    f.reveal(existing);
    f.make_current(current);
    const QStringList disk = listing(f.vault.root());
    // A persistent index keeps pointing at the same parent across any model changes the command
    // makes.
    const QPersistentModelIndex parent = f.index_of(existing).parent();
    const int rows = f.sidebar->model()->rowCount(parent);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);

    DialogAnswers dialogs({type_and_accept(name)});
    command_named(command)(*f.sidebar);

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(f.sidebar->model()->rowCount(parent), rows);
    QCOMPARE(f.current_id(), existing);
    QCOMPARE(selected.size(), 1);
    // The signal carries the existing id, true and the typed name. For the child row that is
    // "Proyectos/Viejos", true, "Viejos".
    QCOMPARE(selected.first(), (QVariantList{existing, true, name}));
}

// clang-format off
void TestSidebarCreation::commandsWithoutCurrentRow_data()
{
    QTest::addColumn<QString>("command");
    // No row is made current here, so each command must return without opening any dialog.
    QTest::newRow("robustness: rename") << "rename_note_dialog";
    QTest::newRow("robustness: delete") << "delete_note";
}
// clang-format on

void TestSidebarCreation::commandsWithoutCurrentRow()
{
    QFETCH(QString, command);
    SidebarFixture f;
    QVERIFY(f.ready());
    const QStringList disk = listing(f.vault.root());

    // The answer list is empty, so any dialog the command opens would still be recorded in seen.
    DialogAnswers dialogs;
    command_named(command)(*f.sidebar);

    QCOMPARE(dialogs.seen.size(), 0);
    QCOMPARE(listing(f.vault.root()), disk);
}

// The class is declared in this .cpp with Q_OBJECT, so the moc output included below is needed for
// QTEST_MAIN to run the slots.
QTEST_MAIN(TestSidebarCreation)
#include "test_sidebar_creation.moc"
