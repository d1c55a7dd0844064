/*
 * Tests the sidebar tree model's drag-and-drop moves against a real vault on disk, calling
 * mimeData and dropMimeData directly instead of sending mouse events. Each test builds its own
 * SidebarFixture and waits on ready(). It then compares the disk listing, the model's id map, the
 * expanded folders and Sidebar::note_id_changed before and after the drop. An accepted drop must
 * move the file, emit the signal once with the old and new ids and keep open folders open; a
 * refused one must leave everything as it was. The last test points the sidebar at another
 * FileManager and points it back at the fixture's own before returning.
 */
#include "sidebar/sidebar_fixture.h"

#include <QtTest>

// The tree listed anew: drops that move notes and folders, the folders kept
// open through them, and another store's tree.
class TestSidebarDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // Each row names the dragged id, the drop target and the id expected after the move; an empty
    // new_id marks a drop that must be refused, and the test then checks that nothing changed.
    void drop_data();
    void drop();
    void dropKeepsExpandedFolders_data();
    void dropKeepsExpandedFolders();
    void newStoreGivesANewTree();
};

void TestSidebarDrop::initTestCase()
{
    use_test_settings();
}

void TestSidebarDrop::cleanupTestCase()
{
    QSettings().clear();
}

// clang-format off
void TestSidebarDrop::drop_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // empty: the vault root
    QTest::addColumn<QString>("new_id"); // empty: nothing moves

    QTest::newRow("nominal: note into a folder") << "Ideas.md" << "Archivo" << "Archivo/Ideas.md";
    QTest::newRow("nominal: note out of a folder to the root") << "Proyectos/Tareas.md" << "" << "Tareas.md";
    // The dragged folder keeps its name as the last path segment, so new_id is the target, a
    // slash, then the dragged name.
    QTest::newRow("nominal: folder into a folder") << "Archivo" << "Proyectos" << "Proyectos/Archivo";
    QTest::newRow("robustness: folder onto itself") << "Proyectos" << "Proyectos" << "";
    QTest::newRow("robustness: folder into its own sub-folder") << "Proyectos" << "Proyectos/Viejos" << "";
    // The fixture's vault already has Proyectos/Ideas.md, so the note cannot land there.
    QTest::newRow("robustness: name taken at the destination") << "Ideas.md" << "Proyectos" << "";
}
// clang-format on

void TestSidebarDrop::drop()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QString, new_id);
    SidebarFixture f;
    QVERIFY(f.ready());
    // Both ends are revealed first so that nested ids such as Proyectos/Tareas.md have rows and
    // note_items entries to look up below.
    f.reveal(dragged);
    f.reveal(target);
    // Snapshot of the vault's files, compared again only when the drop is refused.
    const QStringList disk = listing(f.vault.root());
    const QStringList open_before = expanded_ids(f);
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);
    // The payload is built from the dragged row's own index, as a drag from the view would build
    // it; mimeData hands the new object to the caller, so unique_ptr frees it.
    const std::unique_ptr<QMimeData> payload(f.model()->mimeData({f.model()->note_items().value(dragged)->index()}));
    // An invalid parent index stands for the vault root.
    const QModelIndex parent = target.isEmpty() ? QModelIndex() : f.model()->note_items().value(target)->index();

    // Row and column -1 ask for a drop onto the parent itself rather than between two of its rows.
    const bool moved = f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1, parent);

    // dropMimeData's return value must say whether the move happened.
    QCOMPARE(moved, !new_id.isEmpty());
    if (new_id.isEmpty()) {
        QCOMPARE(listing(f.vault.root()), disk);
        QCOMPARE(changed.size(), 0);
        // A refused drop leaves the dragged item listed under its old id.
        QVERIFY(f.index_of(dragged).isValid());
        return;
    }
    QVERIFY(QFileInfo::exists(f.vault.path(new_id)));
    QVERIFY(!QFileInfo::exists(f.vault.path(dragged)));
    QCOMPARE(changed.size(), 1);
    // The signal carries the old id first, then the new one.
    QCOMPARE(changed.first(), (QVariantList{dragged, new_id}));
    // The tree is listed again, the folders open before still open.
    QCOMPARE(expanded_ids(f), open_before);
    // section(..., 0, 0) keeps the first path segment: for Archivo/Ideas.md this is Archivo, for
    // Tareas.md the id itself, so the top-level row holding the result must be in the relisted
    // tree.
    QVERIFY(f.index_of(new_id.section(QLatin1Char('/'), 0, 0)).isValid());
}

// clang-format off
void TestSidebarDrop::dropKeepsExpandedFolders_data()
{
    // In this order each folder's parent is already open, and its rows listed, when the loop below
    // reaches the folder.
    QTest::addColumn<QStringList>("expanded"); // before the drop, parents first
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target"); // empty: the vault root
    QTest::addColumn<QStringList>("expected"); // expanded after it

    QTest::newRow("nominal: a note moved leaves the open folders open")
        << QStringList{"Proyectos", "Proyectos/Viejos", "Archivo"} << "Diario.md" << "Archivo"
        << QStringList{"Archivo", "Proyectos", "Proyectos/Viejos"};
    QTest::newRow("nominal: a note moved into a closed folder leaves it closed")
        << QStringList{"Proyectos"} << "Diario.md" << "Archivo" << QStringList{"Proyectos"};
    // Moving Proyectos under Archivo prefixes every open folder inside it with Archivo/: for
    // example, Proyectos/Viejos/2023 becomes Archivo/Proyectos/Viejos/2023, and it must still be
    // open.
    QTest::newRow("nominal: the open folders inside a moved folder stay open at their new ids")
        << QStringList{"Proyectos", "Proyectos/Viejos", "Proyectos/Viejos/2023", "Archivo"} << "Proyectos" << "Archivo"
        << QStringList{"Archivo", "Archivo/Proyectos", "Archivo/Proyectos/Viejos", "Archivo/Proyectos/Viejos/2023"};
    // Caja leaves Archivo for the root: Archivo stays open and Archivo/Caja/Dentro becomes
    // Caja/Dentro.
    QTest::newRow("nominal: a folder moved out to the root keeps its open sub-folder open")
        << QStringList{"Archivo", "Archivo/Caja", "Archivo/Caja/Dentro"} << "Archivo/Caja" << ""
        << QStringList{"Archivo", "Caja", "Caja/Dentro"};
    // A folder into its own sub-folder is refused, as in drop(), so the open set is unchanged.
    QTest::newRow("robustness: a refused drop changes nothing")
        << QStringList{"Proyectos", "Proyectos/Viejos"} << "Proyectos" << "Proyectos/Viejos"
        << QStringList{"Proyectos", "Proyectos/Viejos"};
}
// clang-format on

void TestSidebarDrop::dropKeepsExpandedFolders()
{
    QFETCH(QStringList, expanded);
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);
    SidebarFixture f;
    // Extra depth gives three levels of folders to open; load_notes lists the model again so the
    // new entries appear.
    f.vault.add(QStringLiteral("Proyectos/Viejos/2023/Plan.md"), "plan");
    f.vault.add(QStringLiteral("Archivo/Caja/Dentro/Nota.md"), "nota");
    f.model()->load_notes();
    QVERIFY(f.ready());
    for (const QString &id : expanded)
        f.view()->expand(f.index_of(id));
    // Checks the setup itself: every requested folder really opened. The comparison is made
    // against a sorted copy, so the expected order does not matter.
    QCOMPARE(expanded_ids(f), sorted(expanded));
    const std::unique_ptr<QMimeData> payload(f.model()->mimeData({f.model()->note_items().value(dragged)->index()}));
    const QModelIndex parent = target.isEmpty() ? QModelIndex() : f.model()->note_items().value(target)->index();

    // The return value is not checked; the refused row is covered by its unchanged expected list.
    f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1, parent);

    QCOMPARE(expanded_ids(f), sorted(expected));
    // Open, each shows its rows as read from disk.
    for (const QString &id : expected) {
        // An open folder must hold its children as read, not be left pending.
        QVERIFY(!f.model()->note_items().value(id)->data(NoteTreeModel::PendingRole).toBool());
        // Its row count must also equal the store's own child count for that id.
        QCOMPARE(f.sidebar->model()->rowCount(f.index_of(id)), int(f.fm->get_children(id).size()));
    }
}

void TestSidebarDrop::newStoreGivesANewTree()
{
    // images is expected in the listing below even though only Otra.md and Caja/Dentro.md are
    // added here.
    VaultFixture other;
    other.add(QStringLiteral("Otra.md"));
    other.add(QStringLiteral("Caja/Dentro.md"));
    // other_fm is declared before f, so it is destroyed after the sidebar.
    FileManager other_fm(other.root());
    SidebarFixture f;
    QVERIFY(f.ready());
    QSignalSpy changed(f.sidebar.get(), &Sidebar::note_id_changed);

    f.sidebar->set_file_manager(&other_fm);

    QVERIFY(f.sidebar->showing_tree());
    // Only the top level is listed; Caja's note is not among the ids.
    QCOMPARE(ids_of(f.model()), (QStringList{"Caja", "Otra.md", "images"}));
    // The model the sidebar exposes must show the same three top-level rows.
    QCOMPARE(f.sidebar->model()->rowCount(), 3);
    // Drops in the new tree still reach the sidebar's signal, once.
    const std::unique_ptr<QMimeData> payload(
        f.model()->mimeData({f.model()->note_items().value(QStringLiteral("Otra.md"))->index()}));
    QVERIFY(f.model()->dropMimeData(payload.get(), Qt::MoveAction, -1, -1,
                                    f.model()->note_items().value(QStringLiteral("Caja"))->index()));
    QVERIFY(QFileInfo::exists(other.path(QStringLiteral("Caja/Otra.md"))));
    // A count of one, not two, means the drop was not announced a second time through the
    // fixture's first tree.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first(), (QVariantList{QStringLiteral("Otra.md"), QStringLiteral("Caja/Otra.md")}));
    f.sidebar->set_file_manager(f.fm.get()); // the sidebar must not outlive its store
}

QTEST_MAIN(TestSidebarDrop)
#include "test_sidebar_drop.moc"
