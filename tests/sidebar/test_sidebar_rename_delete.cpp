/*
 * Drives the sidebar's rename and delete commands end to end. DialogAnswers scripts the reply to
 * each dialog in the order the dialogs appear and records what each one showed. Every test works
 * on a fresh SidebarFixture vault and checks several things together: the files on disk, the
 * model's id-to-item map, the rows in the view and the note_id_changed or note_deleted signals.
 * Both commands act on the view's current row, so each test calls make_current before invoking
 * them. Refused or cancelled actions must leave disk, ids and item text untouched and must close
 * every dialog they opened.
 */
#include "sidebar/sidebar_fixture.h"

#include <QtTest>

// Renaming and deleting from the tree: the dialogs, the disk, the rows and
// the signals that let open tabs follow.
class TestSidebarRenameDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void renameNote_data();
    void renameNote();
    void renameRefused_data();
    void renameRefused();
    void renameFolderRebuildsTheTree();
    void deleteCurrentRow_data();
    void deleteCurrentRow();
    void deleteCancelled();
    void deleteConfirmationDefaultsToCancel();
    void failedDeleteSaysWhy();
};

void TestSidebarRenameDelete::initTestCase()
{
    use_test_settings();
}

void TestSidebarRenameDelete::cleanupTestCase()
{
    QSettings().clear();
}

// clang-format off
void TestSidebarRenameDelete::renameNote_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("new_id");
    QTest::addColumn<QString>("new_text");
    // After a rename, "delete" and "drag" check that later commands still work on the renamed item
    // under its new id.
    QTest::addColumn<QString>("then"); // "delete", "drag" or nothing

    QTest::newRow("nominal: Ideas becomes Plan, then the row is deleted")
        << "Ideas.md" << "Plan" << "Plan.md" << "Plan" << "delete";
    QTest::newRow("nominal: Ideas becomes Plan, then the row is dragged into a folder")
        << "Ideas.md" << "Plan" << "Plan.md" << "Plan" << "drag";
    // Typed text is trimmed before use, so "  Plan  " gives Plan.md.
    QTest::newRow("nominal: surrounding spaces are trimmed") << "Ideas.md" << "  Plan  " << "Plan.md" << "Plan" << "";
    QTest::newRow("nominal: note inside a folder")
        << "Proyectos/Tareas.md" << "Hecho" << "Proyectos/Hecho.md" << "Hecho" << "";
    // A note gets .md added to the typed name, but an image is renamed to the text exactly as
    // typed, and its shown text keeps the extension.
    QTest::newRow("nominal: image keeps the typed extension")
        << "foto.png" << "retrato.png" << "retrato.png" << "retrato.png" << "";
}
// clang-format on

void TestSidebarRenameDelete::renameNote()
{
    QFETCH(QString, id);
    QFETCH(QString, typed);
    QFETCH(QString, new_id);
    QFETCH(QString, new_text);
    QFETCH(QString, then);
    SidebarFixture f;
    QVERIFY(f.ready());
    // Revealing lists the nested case's note so it can be made current.
    f.reveal(id);
    f.make_current(id);
    // The row and a persistent parent are kept so the renamed row can be found at the same place
    // afterwards; a persistent index stays valid across the model changes the rename makes.
    const QModelIndex before = f.index_of(id);
    const int row = before.row();
    const QPersistentModelIndex parent = before.parent();
    // The pointer is kept to prove that the rename updates this same item instead of replacing it.
    NoteItem *const item = f.model()->note_items().value(id);
    const QString old_text = item->text();
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // One scripted step: type the text into the input dialog and accept it.
    DialogAnswers dialogs({type_and_accept(typed)});
    f.sidebar->rename_note_dialog();

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambiar nombre"));
    QCOMPARE(dialogs.seen.first().message, QStringLiteral("Nuevo nombre:"));
    // The input is filled in with the row's current text, for Ideas.md the title Ideas.
    QCOMPARE(dialogs.seen.first().text, old_text);
    const QModelIndex after = f.sidebar->model()->index(row, 0, parent);
    // item_at must map the row at the old place to the very same NoteItem.
    QCOMPARE(f.sidebar->item_at(after), item);
    QCOMPARE(after.data().toString(), new_text);
    QCOMPARE(item->note_id(), new_id);
    // The id map is re-keyed: the new id points at the item and the old one is gone.
    QCOMPARE(f.model()->note_items().value(new_id), item);
    QVERIFY(!f.model()->note_items().contains(id));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), (QVariantList{id, new_id}));
    QVERIFY(QFileInfo::exists(f.vault.path(new_id)));
    QVERIFY(!QFileInfo::exists(f.vault.path(id)));

    if (then == QLatin1String("delete")) {
        // The delete confirmation is answered with its Sí button.
        DialogAnswers confirm({press(QStringLiteral("Sí"))});
        f.sidebar->delete_note();
        QCOMPARE(confirm.seen.size(), 1);
        QVERIFY(!QFileInfo::exists(f.vault.path(new_id)));
        QVERIFY(!f.model()->note_items().contains(new_id));
    } else if (then == QLatin1String("drag")) {
        // Drops the rename's emission so only the move is counted.
        changed.clear();
        const std::unique_ptr<QMimeData> payload(f.model()->mimeData({item->index()}));
        const QModelIndex folder = f.model()->note_items().value(QStringLiteral("Archivo"))->index();
        QVERIFY(f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1, folder));
        // The renamed note lands under Archivo under its new name.
        QVERIFY(QFileInfo::exists(f.vault.path(QStringLiteral("Archivo/") + new_id)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first(), (QVariantList{new_id, QStringLiteral("Archivo/") + new_id}));
    }
}

// clang-format off
void TestSidebarRenameDelete::renameRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("typed"); // null: the dialog is cancelled
    QTest::addColumn<bool>("alert");

    // Rows with alert true expect an error box after the input dialog; rows with false must be
    // dropped without one.
    QTest::newRow("robustness: onto an existing note") << "Ideas.md" << "Diario" << true;
    QTest::newRow("robustness: onto an existing folder") << "Archivo" << "Proyectos" << true;
    QTest::newRow("robustness: name with a slash") << "Ideas.md" << "a/b" << true;
    QTest::newRow("robustness: spaces only") << "Ideas.md" << "   " << false;
    // Typing the current title gives the same id, so there is nothing to rename and no error.
    QTest::newRow("nominal: the same name is no change") << "Ideas.md" << "Ideas" << false;
    QTest::newRow("robustness: a folder renamed to .") << "Archivo" << "." << true;
    QTest::newRow("robustness: a hidden name") << "Ideas.md" << ".Ideas" << true;
    // The NUL sits inside otherwise valid text, so the check must look past "Plan".
    QTest::newRow("robustness: a pasted NUL") << "Ideas.md" << QStringLiteral("Plan") + QChar(0) + QStringLiteral("x") << true;
    // An empty string is typed text, not a cancel, yet like spaces only it is refused without an
    // alert.
    QTest::newRow("robustness: empty text") << "Ideas.md" << "" << false;
    QTest::newRow("robustness: cancelled") << "Ideas.md" << QString() << false;
}
// clang-format on

void TestSidebarRenameDelete::renameRefused()
{
    QFETCH(QString, id);
    QFETCH(QString, typed);
    QFETCH(bool, alert);
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(id);
    const QStringList disk = listing(f.vault.root());
    const QStringList ids = ids_of(f.model());
    NoteItem *const item = f.model()->note_items().value(id);
    const QString text = item->text();
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // The alert's Cerrar step is queued only when an alert should appear; seen.size() then proves
    // that no extra dialog opened.
    QList<DialogStep> steps{answer(typed)};
    if (alert)
        steps << press(QStringLiteral("Cerrar"));
    DialogAnswers dialogs(steps);
    f.sidebar->rename_note_dialog();

    QCOMPARE(dialogs.seen.size(), alert ? 2 : 1);
    if (alert) {
        QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
        QCOMPARE(dialogs.seen.last().title, QStringLiteral("Error"));
        QVERIFY2(dialogs.seen.last().message.startsWith(QLatin1String("No se pudo renombrar: ")),
                 qPrintable(dialogs.seen.last().message));
    }
    // No dialog may still be open when the command returns.
    QVERIFY(!dialogs.left_open);
    // Disk, listed ids, map entry and item text must all be as before.
    QCOMPARE(listing(f.vault.root()), disk);
    QCOMPARE(ids_of(f.model()), ids);
    QCOMPARE(f.model()->note_items().value(id), item);
    QCOMPARE(item->text(), text);
    QCOMPARE(changed.size(), 0);
}

void TestSidebarRenameDelete::renameFolderRebuildsTheTree()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    // Proyectos is revealed so its children are listed before the rename, as the next check
    // confirms.
    f.reveal(QStringLiteral("Proyectos"), true);
    f.make_current(QStringLiteral("Proyectos"));
    QVERIFY(f.model()->note_items().contains(QStringLiteral("Proyectos/Tareas.md")));
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    // The spaces around the name are trimmed, so the folder becomes Trabajo.
    DialogAnswers dialogs({type_and_accept(QStringLiteral(" Trabajo "))});
    f.sidebar->rename_note_dialog();

    // A folder rename emits once, for the folder's own ids, not once for each note inside it.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), (QVariantList{QStringLiteral("Proyectos"), QStringLiteral("Trabajo")}));
    QVERIFY(QFileInfo::exists(f.vault.path(QStringLiteral("Trabajo/Tareas.md"))));
    QVERIFY(!QFileInfo::exists(f.vault.path(QStringLiteral("Proyectos"))));
    const QStringList ids = ids_of(f.model());
    QVERIFY(!ids.contains(QStringLiteral("Proyectos")));
    for (const QString &id : ids)
        QVERIFY2(!id.contains(QLatin1Char('/')), qPrintable(id)); // only the top level is listed
    const QModelIndex folder = f.index_of(QStringLiteral("Trabajo"));
    QVERIFY(folder.isValid());
    // After the rebuild the renamed folder is closed and its children are pending, although
    // Proyectos was open before.
    QVERIFY(!f.view()->isExpanded(folder));
    QVERIFY(f.model()->note_items().value(QStringLiteral("Trabajo"))->data(NoteTreeModel::PendingRole).toBool());
}

// clang-format off
void TestSidebarRenameDelete::deleteCurrentRow_data()
{
    // current is the row deleted; also_selected rows join the selection but must survive unless
    // they lie inside current; next_current is where the current row lands; question is the exact
    // confirmation text.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("also_selected");
    QTest::addColumn<QString>("next_current");
    QTest::addColumn<QString>("question");

    // Three rows are selected, but only Diario.md goes; a note is named in the question without
    // .md.
    QTest::newRow("nominal: only the current row of three selected goes")
        << "Diario.md" << QStringList{"Ideas.md", "foto.png"} << "Proyectos"
        << "¿Eliminar «Diario» definitivamente? No hay papelera disponible.";
    // Viejos is the first row inside Proyectos, so the row below it, Proyectos/Ideas.md, becomes
    // current; a folder gets the longer question that mentions its contents.
    QTest::newRow("nominal: the first row of a folder gives way to the row below")
        << "Proyectos/Viejos" << QStringList{} << "Proyectos/Ideas.md"
        << "¿Eliminar «Viejos» y todo su contenido definitivamente? No hay papelera disponible.";
    // Proyectos/Tareas.md is selected too, but it lies inside the deleted folder, so it goes with
    // the folder.
    QTest::newRow("nominal: a listed folder goes with everything below it")
        << "Proyectos" << QStringList{"Proyectos/Tareas.md"} << "images"
        << "¿Eliminar «Proyectos» y todo su contenido definitivamente? No hay papelera disponible.";
}
// clang-format on

void TestSidebarRenameDelete::deleteCurrentRow()
{
    QFETCH(QString, current);
    QFETCH(QStringList, also_selected);
    QFETCH(QString, next_current);
    QFETCH(QString, question);
    SidebarFixture f;
    QVERIFY(f.ready());
    // Proyectos is revealed for the two cases that act inside it.
    f.reveal(QStringLiteral("Proyectos"), true);
    f.make_current(current);
    QItemSelectionModel *selection = f.view()->selectionModel();
    // select with Select | Rows adds to the selection without moving the current row, hence the
    // count of also_selected plus one.
    for (const QString &id : also_selected)
        selection->select(f.index_of(id), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(selection->selectedRows().size(), also_selected.size() + 1);
    QStringList disk = listing(f.vault.root());
    QSignalSpy actions(f.sidebar.get(), &Sidebar::note_deleted);
    QSignalSpy selected(f.sidebar.get(), &Sidebar::note_selected);
    // Whether the item was still on disk when the main window heard of it:
    // the tabs let go of a note only once it is really gone.
    QList<bool> existed;
    connect(f.sidebar.get(), &Sidebar::note_deleted, this,
            [&](const QString &id) { existed << QFileInfo::exists(f.vault.path(id)); });

    DialogAnswers dialogs({press(QStringLiteral("Sí"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().kind, QStringLiteral("ModernConfirm"));
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Confirmar Eliminación"));
    QCOMPARE(dialogs.seen.first().message, question);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first(), (QVariantList{current}));
    // One emission, and at that moment the entry was already off the disk.
    QCOMPARE(existed, QList<bool>{false});
    QVERIFY(!QFileInfo::exists(f.vault.path(current)));
    // The expected disk is the old listing minus the deleted entry and every path under it; for
    // example, deleting Proyectos also drops Proyectos/Tareas.md.
    disk.removeIf(
        [&](const QString &entry) { return entry == current || entry.startsWith(current + QLatin1Char('/')); });
    QCOMPARE(listing(f.vault.root()), disk);
    // No id left in the map may name the deleted entry or anything under it.
    for (const QString &id : f.model()->note_items().keys())
        QVERIFY2(id != current && !id.startsWith(current + QLatin1Char('/')), qPrintable(id));
    // Selected rows outside the deleted entry must still be listed.
    for (const QString &id : also_selected) {
        if (!id.startsWith(current + QLatin1Char('/')))
            QVERIFY(f.index_of(id).isValid());
    }
    QCOMPARE(f.current_id(), next_current);
    QVERIFY(!selected.isEmpty());
    // The sidebar announces the new current row through note_selected, with the id as its first
    // argument.
    QCOMPARE(selected.last().first().toString(), next_current);
}

void TestSidebarRenameDelete::deleteCancelled()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Ideas.md"));
    const QStringList disk = listing(f.vault.root());
    QSignalSpy actions(f.sidebar.get(), &Sidebar::note_deleted);

    // The confirmation is answered with Cancelar.
    DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(actions.size(), 0);
    QCOMPARE(listing(f.vault.root()), disk);
    // Cancelling leaves the current row where it was.
    QCOMPARE(f.current_id(), QStringLiteral("Ideas.md"));
}

void TestSidebarRenameDelete::deleteConfirmationDefaultsToCancel()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Proyectos"));
    const QStringList disk = listing(f.vault.root());

    // Return in the question must not delete a folder with everything in it.
    DialogAnswers dialogs({[](ModernDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }});
    f.sidebar->delete_note();

    QCOMPARE(dialogs.seen.size(), 1);
    QVERIFY(!dialogs.left_open);
    QCOMPARE(listing(f.vault.root()), disk);
}

void TestSidebarRenameDelete::failedDeleteSaysWhy()
{
    SidebarFixture f;
    QVERIFY(f.ready());
    f.make_current(QStringLiteral("Ideas.md"));
    // Gone behind the program's back: the store cannot delete it any more.
    QVERIFY(QFile::remove(f.vault.path(QStringLiteral("Ideas.md"))));

    // Two steps: confirm the delete, then close the error alert that the failed delete raises.
    DialogAnswers dialogs({press(QStringLiteral("Sí")), press(QStringLiteral("Cerrar"))});
    f.sidebar->delete_note();

    // The confirmation, then the alert.
    QCOMPARE(dialogs.seen.size(), 2);
    QCOMPARE(dialogs.seen.last().kind, QStringLiteral("ModernAlert"));
    QCOMPARE(dialogs.seen.last().title, QStringLiteral("Error"));
    QVERIFY2(dialogs.seen.last().message.startsWith(QLatin1String("No se pudo eliminar: ")),
             qPrintable(dialogs.seen.last().message));
    QVERIFY(!dialogs.left_open);
    // The rows show the disk as it is now.
    QVERIFY(!f.model()->note_items().contains(QStringLiteral("Ideas.md")));
    // Other notes remain listed.
    QVERIFY(f.model()->note_items().contains(QStringLiteral("Diario.md")));
}

QTEST_MAIN(TestSidebarRenameDelete)
#include "test_sidebar_rename_delete.moc"
