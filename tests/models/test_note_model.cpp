/*
 * Tests NoteTreeModel against a temporary vault on disk. The tests cover folders that list their
 * children only on demand, adding and deleting notes while the id map and the disk stay in step,
 * the drag payload, item flags, and drops that move one note and then rebuild the tree. Each test
 * builds a VaultFixture, a FileManager on its root and a model given two solid-colour icons, and
 * calls load_notes before touching the tree. describe() turns the tree into one line of text, so a
 * whole tree can be checked with a single comparison. Data-driven tests pair a _data table of rows
 * with a function that QFETCHes its columns.
 */
#include "models/note_item.h"
#include "models/note_model.h"
#include "storage/file_manager.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QMimeData>
#include <QPixmap>
#include <QtTest>

namespace {

// The model takes its icons from its owner; plain colours tell them apart.
QIcon solid_icon(Qt::GlobalColor color)
{
    // A 16x16 pixmap of one colour, so each colour gives an icon with its own cache key.
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

const QIcon &folder_icon()
{
    // A function-local static, so the model and every later comparison share this one QIcon and
    // its cacheKey; building a fresh icon on each call would give keys that never match.
    static const QIcon icon = solid_icon(Qt::yellow);
    return icon;
}

const QIcon &file_icon()
{
    static const QIcon icon = solid_icon(Qt::white);
    return icon;
}

// "name" for a note or image, "name/" for a folder, "name/+" for a folder still
// pending, children in brackets: "Proyectos/[Plan]|Ideas".
QString describe(const QStandardItem *parent)
{
    QStringList rows;
    for (int row = 0; row < parent->rowCount(); ++row) {
        const QStandardItem *child = parent->child(row);
        // Rows that are not NoteItem, for which as_note_item gives null, are printed by their text
        // alone.
        const NoteItem *note = as_note_item(const_cast<QStandardItem *>(child));
        if (!note) {
            rows << child->text();
            continue;
        }
        QString text = note->text() + (note->is_folder() ? QStringLiteral("/") : QString());
        // Pending is checked before children, so a folder not yet listed prints "+" and its
        // placeholder row is never described: "Vacia/+" before fetch_children, "Vacia/" after.
        if (note->data(NoteTreeModel::PendingRole).toBool())
            text += QLatin1Char('+');
        else if (note->rowCount() > 0)
            text += QLatin1Char('[') + describe(note) + QLatin1Char(']');
        rows << text;
    }
    // Siblings in model order joined by "|", e.g. "images/+|Proyectos/[Plan]|Vacia/|a|b".
    return rows.join(QLatin1Char('|'));
}

QByteArray hex(const QByteArray &bytes)
{
    // Upper-case hex with spaces, to compare against the readable byte strings in payload_data.
    return bytes.toHex(' ').toUpper();
}

} // namespace

class TestNoteModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lazyListing();
    void addNote_data();
    void addNote();
    void addNoteTwice();
    void deleteFolderForgetsEverythingBelow();
    void payload_data();
    void payload();
    void flags();
    void drop_data();
    void drop();
    void dropRefusesOtherData();
};

void TestNoteModel::lazyListing()
{
    VaultFixture fx;
    fx.add(QStringLiteral("b.md"));
    fx.add(QStringLiteral("Vacia/"));
    fx.add(QStringLiteral("a.md"));
    fx.add(QStringLiteral("Proyectos/Plan.md"));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();

    // Only the top level is listed. Folders come before notes, each group in name order ignoring
    // case ("images" before "Proyectos"), and notes drop their ".md". "images" appears although
    // the fixture never added it, and every folder starts pending.
    QCOMPARE(describe(model.invisibleRootItem()), QStringLiteral("images/+|Proyectos/+|Vacia/+|a|b"));
    NoteItem *empty = model.note_items().value(QStringLiteral("Vacia"));
    // A pending folder holds one placeholder row, so the view draws an expander even on an empty
    // folder.
    QVERIFY(empty && empty->hasChildren()); // the expander, before listing
    QCOMPARE(empty->child(0)->text(), QStringLiteral("Loading..."));

    // Listing an empty folder removes the placeholder and clears PendingRole, so it ends with no
    // children.
    model.fetch_children(empty->index());
    QVERIFY(!empty->hasChildren());
    QCOMPARE(empty->data(NoteTreeModel::PendingRole).toBool(), false);

    model.fetch_children(model.note_items().value(QStringLiteral("Proyectos"))->index());
    // Only Proyectos is listed now; images stays pending and Vacia keeps its empty, listed state.
    QCOMPARE(describe(model.invisibleRootItem()), QStringLiteral("images/+|Proyectos/[Plan]|Vacia/|a|b"));
    QCOMPARE(model.note_items().value(QStringLiteral("Proyectos/Plan.md"))->text(), QStringLiteral("Plan"));
    // QIcon has no equality, so icons are compared by cacheKey; the model hands out the very icons
    // it was built with.
    QCOMPARE(model.note_items().value(QStringLiteral("a.md"))->icon().cacheKey(), file_icon().cacheKey());
    QCOMPARE(model.note_items().value(QStringLiteral("Proyectos"))->icon().cacheKey(), folder_icon().cacheKey());

    // A listed folder is not listed again until the next rebuild.
    fx.add(QStringLiteral("Proyectos/Nuevo.md"));
    model.fetch_children(model.note_items().value(QStringLiteral("Proyectos"))->index());
    // Still one row: Nuevo.md is on disk but is not picked up, because Proyectos was already
    // listed.
    QCOMPARE(model.note_items().value(QStringLiteral("Proyectos"))->rowCount(), 1);
    model.load_notes();
    // 5 = images, Proyectos, Vacia, a.md and b.md: the rebuild keeps only the top level and
    // forgets Proyectos/Plan.md until it is listed again.
    QCOMPARE(model.note_items().size(), 5);
}

// clang-format off
void TestNoteModel::addNote_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("expand_first");
    QTest::addColumn<bool>("is_folder");
    QTest::addColumn<QString>("expected_id");
    QTest::addColumn<QString>("expected_tree");

    // Proyectos is listed first here, so the new note is appended after Zeta instead of being
    // sorted before it.
    QTest::newRow("nominal: note in a listed folder is appended")
        << "Plan" << "Proyectos" << true << false << "Proyectos/Plan.md" << "images/+|Proyectos/[Zeta|Plan]|raiz";
    // Here Proyectos was never listed; after add_note it shows as listed with its rows in sorted
    // order.
    QTest::newRow("nominal: note in a folder never expanded lands at its sorted place")
        << "Plan" << "Proyectos" << false << false << "Proyectos/Plan.md" << "images/+|Proyectos/[Plan|Zeta]|raiz";
    // At the root the new row goes last, even though "Alfa" sorts before "raiz".
    QTest::newRow("nominal: note at the root is appended after the last row")
        << "Alfa" << "" << false << false << "Alfa.md" << "images/+|Proyectos/+|raiz|Alfa";
    QTest::newRow("nominal: new folder has no expander") << "Nueva" << "" << false << true << "Nueva"
                                                         << "images/+|Proyectos/+|raiz|Nueva/";
    // The id keeps a single ".md", and the row text stays "Beta.md" as typed.
    QTest::newRow("nominal: .md typed by the user is not doubled")
        << "Beta.md" << "" << false << false << "Beta.md" << "images/+|Proyectos/+|raiz|Beta.md";
}
// clang-format on

void TestNoteModel::addNote()
{
    QFETCH(QString, title);
    QFETCH(QString, parent);
    QFETCH(bool, expand_first);
    QFETCH(bool, is_folder);
    QFETCH(QString, expected_id);
    QFETCH(QString, expected_tree);
    VaultFixture fx;
    fx.add(QStringLiteral("Proyectos/Zeta.md"));
    fx.add(QStringLiteral("raiz.md"));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();
    if (expand_first)
        model.fetch_children(model.note_items().value(QStringLiteral("Proyectos"))->index());

    // add_note returns the new id in an optional; the tree, the disk and the map are then checked
    // against the same row.
    QCOMPARE(model.add_note(title, parent, is_folder), std::optional<QString>(expected_id));
    QCOMPARE(describe(model.invisibleRootItem()), expected_tree);
    // A folder becomes a directory on disk and a note a file, never both.
    QCOMPARE(QFileInfo(fx.path(expected_id)).isDir(), is_folder);
    QCOMPARE(QFileInfo(fx.path(expected_id)).isFile(), !is_folder);
    NoteItem *item = model.note_items().value(expected_id);
    // The map must point at a row that lives in this model, not at a detached item.
    QVERIFY(item && item->model() == &model); // the map points at an item in the model
    QCOMPARE(item->note_id(), expected_id);
}

void TestNoteModel::addNoteTwice()
{
    VaultFixture fx;
    fx.add(QStringLiteral("Ideas.md"), "contenido");
    fx.add(QStringLiteral("Carpeta/"));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();
    const QString before = describe(model.invisibleRootItem());

    {
        CoutCapture out;
        // A title that is already taken gives nullopt; whatever the model prints is captured so it
        // stays out of the test log.
        QCOMPARE(model.add_note(QStringLiteral("Ideas")), std::nullopt);
    }
    // The existing note is not overwritten: its content is still "contenido".
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("Ideas.md"))), QByteArray("contenido"));
    // An existing folder is found, not listed a second time.
    QCOMPARE(model.add_note(QStringLiteral("Carpeta"), QString(), true),
             std::optional<QString>(QStringLiteral("Carpeta")));
    // Asking for an existing folder returns its id and leaves the tree exactly as it was.
    QCOMPARE(describe(model.invisibleRootItem()), before);
}

void TestNoteModel::deleteFolderForgetsEverythingBelow()
{
    VaultFixture fx;
    fx.add(QStringLiteral("A/B/c.md"));
    fx.add(QStringLiteral("A/d.md"));
    fx.add(QStringLiteral("e.md"));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();
    model.fetch_children(model.note_items().value(QStringLiteral("A"))->index());
    model.fetch_children(model.note_items().value(QStringLiteral("A/B"))->index());
    // 6 = images, A, e.md, A/B, A/d.md and A/B/c.md, once both folders are listed.
    QCOMPARE(model.note_items().size(), 6);

    // Deleting a folder removes it from disk and drops every id below it from the map, including
    // ids two levels down.
    QVERIFY(model.delete_note(QStringLiteral("A")));
    QVERIFY(!model.note_items().contains(QStringLiteral("A")));
    QVERIFY(!model.note_items().contains(QStringLiteral("A/B/c.md")));
    // 2 left: images and e.md.
    QCOMPARE(model.note_items().size(), 2);
    QCOMPARE(describe(model.invisibleRootItem()), QStringLiteral("images/+|e"));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("A"))));

    // A failure of the store reaches the caller, and the folder's rows are
    // read again: they show the disk as it is, whatever part of it went.
    fx.add(QStringLiteral("f.md"));
    fx.add(QStringLiteral("g.md"));
    model.load_notes();
    QFile::remove(fx.path(QStringLiteral("f.md")));
    fx.add(QStringLiteral("h.md"));
    // f.md was removed behind the model's back and h.md added, so the store refuses the delete and
    // the refresh also picks up h.
    const Result<void> deleted = model.delete_note(QStringLiteral("f.md"));
    QVERIFY(!deleted);
    // The failure carries the store's message unchanged.
    QCOMPARE(deleted.message(), QStringLiteral("No existe el archivo o la carpeta"));
    QCOMPARE(describe(model.invisibleRootItem()), QStringLiteral("images/+|e|g|h"));
}

// clang-format off
void TestNoteModel::payload_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QByteArray>("expected");
    // Expected bytes are written as hex() prints them.
    QTest::newRow("nominal: one id") << QStringList{"a.md"} << QByteArray("00 00 00 08 00 61 00 2E 00 6D 00 64");
    QTest::newRow("nominal: two ids follow each other")
        << QStringList{"a.md", "Ñ"} << QByteArray("00 00 00 08 00 61 00 2E 00 6D 00 64 00 00 00 02 00 D1");
}
// clang-format on

void TestNoteModel::payload()
{
    QFETCH(QStringList, ids);
    QFETCH(QByteArray, expected);
    VaultFixture fx;
    for (const QString &id : ids)
        fx.add(id.endsWith(QLatin1String(".md")) ? id : id + QLatin1Char('/'));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();

    // A leading invalid index checks that mimeData skips it, so the payload holds only the real
    // ids.
    QModelIndexList indexes{QModelIndex()}; // invalid indexes are skipped
    for (const QString &id : ids)
        indexes << model.note_items().value(id)->index();
    // The caller owns the QMimeData that mimeData returns, so it goes into a unique_ptr.
    const std::unique_ptr<QMimeData> data(model.mimeData(indexes));
    // The payload is offered under the model's own type only.
    QCOMPARE(data->formats(), QStringList(NoteTreeModel::mime_type));
    QCOMPARE(hex(data->data(NoteTreeModel::mime_type)), expected);
}

void TestNoteModel::flags()
{
    VaultFixture fx;
    fx.add(QStringLiteral("d/x.md"));
    fx.add(QStringLiteral("n.md"));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();
    // Every row can be dragged, selected and enabled.
    const Qt::ItemFlags base = Qt::ItemIsDragEnabled | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // The invalid index, meaning the root, takes drops so notes can be dropped below the rows;
    // folders take drops and notes do not.
    QCOMPARE(model.flags(QModelIndex()), base | Qt::ItemIsDropEnabled);
    QCOMPARE(model.flags(model.note_items().value(QStringLiteral("d"))->index()), base | Qt::ItemIsDropEnabled);
    QCOMPARE(model.flags(model.note_items().value(QStringLiteral("n.md"))->index()), base);
    // Drops only move; copy is not offered.
    QCOMPARE(model.supportedDropActions(), Qt::MoveAction);
}

// clang-format off
void TestNoteModel::drop_data()
{
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QString>("target"); // empty: the area below the rows (the root)
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("moved"); // "old>new" of the one move, or empty

    QTest::newRow("nominal: note into a folder") << QStringList{"n.md"} << "A" << true << "n.md>A/n.md";
    QTest::newRow("nominal: onto the empty area moves to the root") << QStringList{"A/B/m.md"} << "" << true
                                                                     << "A/B/m.md>m.md";
    // n.md and o.md are both movable, yet only n.md moves.
    QTest::newRow("nominal: only the first movable note of two moves")
        << QStringList{"n.md", "o.md"} << "A" << true << "n.md>A/n.md";
    // choca.md is skipped because A/choca.md already exists, and o.md moves instead; the check on
    // A/choca.md in drop() confirms the file at the destination keeps its content.
    QTest::newRow("robustness: a name taken at the destination is skipped")
        << QStringList{"choca.md", "o.md"} << "A" << true << "o.md>A/o.md";
    QTest::newRow("robustness: folder onto itself") << QStringList{"A"} << "A" << false << "";
    // A folder cannot go into its own subtree any more than onto itself.
    QTest::newRow("robustness: folder into its own subtree") << QStringList{"A"} << "A/B" << false << "";
    QTest::newRow("robustness: unknown id") << QStringList{"nadie.md"} << "A" << false << "";
}
// clang-format on

void TestNoteModel::drop()
{
    QFETCH(QStringList, dragged);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    QFETCH(QString, moved);
    VaultFixture fx;
    fx.add(QStringLiteral("A/B/m.md"), "m");
    fx.add(QStringLiteral("A/choca.md"), "ya estaba");
    fx.add(QStringLiteral("choca.md"), "fuera");
    fx.add(QStringLiteral("n.md"), "n");
    fx.add(QStringLiteral("o.md"), "o");
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();
    // A and A/B are listed so that A/B and A/B/m.md have items to take indexes from.
    model.fetch_children(model.note_items().value(QStringLiteral("A"))->index());
    model.fetch_children(model.note_items().value(QStringLiteral("A/B"))->index());
    const QString before = describe(model.invisibleRootItem());

    QMimeData data;
    // encode_note_ids builds the payload that the drop expects, without a drag.
    data.setData(NoteTreeModel::mime_type, NoteTreeModel::encode_note_ids(dragged));
    // An empty target stands for the root, given as an invalid parent.
    const QModelIndex parent = target.isEmpty() ? QModelIndex() : model.note_items().value(target)->index();
    QSignalSpy moves(&model, &NoteTreeModel::note_moved);
    QSignalSpy relisting(&model, &NoteTreeModel::relisting);
    QSignalSpy relisted(&model, &NoteTreeModel::relisted);
    CoutCapture out;
    // Row and column -1 mean a drop onto the parent itself, not between its rows.
    QCOMPARE(model.dropMimeData(&data, Qt::MoveAction, -1, -1, parent), accepted);

    // A refused drop leaves the tree as it was and emits no signal at all.
    if (!accepted) {
        QCOMPARE(describe(model.invisibleRootItem()), before);
        QCOMPARE(moves.size(), 0);
        QCOMPARE(relisting.size(), 0);
        QCOMPARE(relisted.size(), 0);
        return;
    }
    const QStringList move = moved.split(QLatin1Char('>'));
    QCOMPARE(moves.size(), 1);
    // note_moved carries the old id and the new one.
    QCOMPARE(moves.at(0), (QList<QVariant>{move.at(0), move.at(1)}));
    // The views are told before and after, with the move, so they can open
    // again what they had open.
    QCOMPARE(relisting.size(), 1);
    QCOMPARE(relisted.size(), 1);
    QCOMPARE(relisted.at(0), (QList<QVariant>{move.at(0), move.at(1)}));
    // On disk the note is gone from its old path and present at the new one.
    QVERIFY(!QFileInfo::exists(fx.path(move.at(0))));
    QVERIFY(QFileInfo::exists(fx.path(move.at(1))));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("A/choca.md"))), QByteArray("ya estaba"));
    // Rebuilt from disk: collapsed to the top level.
    for (int row = 0; row < model.rowCount(); ++row) {
        // Every top-level folder is pending again, which shows that the tree was rebuilt from
        // disk.
        const NoteItem *item = as_note_item(model.item(row));
        QVERIFY(!item->is_folder() || item->data(NoteTreeModel::PendingRole).toBool());
    }
    // Only one move per drop: the other dragged notes stay where they were.
    for (const QString &id : dragged) {
        if (id != move.at(0) && id != QLatin1String("choca.md"))
            QVERIFY(QFileInfo::exists(fx.path(id)));
    }
}

void TestNoteModel::dropRefusesOtherData()
{
    VaultFixture fx;
    fx.add(QStringLiteral("A/"));
    fx.add(QStringLiteral("n.md"));
    FileManager fm(fx.root());
    NoteTreeModel model(&fm, folder_icon(), file_icon());
    model.load_notes();

    QMimeData text;
    text.setText(QStringLiteral("n.md"));
    // Plain text is refused for a move.
    QVERIFY(!model.dropMimeData(&text, Qt::MoveAction, -1, -1, QModelIndex()));
    // With IgnoreAction the drop returns true whatever the data holds.
    QVERIFY(model.dropMimeData(&text, Qt::IgnoreAction, -1, -1, QModelIndex()));

    QMimeData broken;
    // Bytes under the note type that the model cannot read.
    broken.setData(NoteTreeModel::mime_type, QByteArray("\x00\x00\x00\x08\x00\x61", 6));
    CoutCapture out;
    QVERIFY(
        !model.dropMimeData(&broken, Qt::MoveAction, -1, -1, model.note_items().value(QStringLiteral("A"))->index()));
    // The model refuses them and prints an error starting with this prefix, and nothing on disk
    // moves.
    QVERIFY(out.text().startsWith(QStringLiteral("Error in dropMimeData: ")));
    QVERIFY(QFileInfo::exists(fx.path(QStringLiteral("n.md"))));
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestNoteModel)
#include "test_note_model.moc"
