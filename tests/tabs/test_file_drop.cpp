/*
 * Tests dropping outside files onto a note editor by sending drag-enter, drag-move and drop
 * events, then saving and checking the note's Markdown and the vault's files. The helpers build a
 * real PNG in memory, snapshot a folder tree as a map from relative path to bytes, and set up a
 * Pane with one loaded note. Each test takes a snapshot after loading and compares it with one
 * taken after the drop, so any extra write, replaced file or missing copy shows up as a
 * difference. dropsFiles covers accepted drops. refusedDrops covers a missing source file and a
 * read-only editor, where nothing may change and at most one status message is allowed.
 */
#include "editor/note_editor.h"
#include "storage/recovery_writer.h"
#include "tabs/editor_area.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QBuffer>
#include <QDirIterator>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextBlock>
#include <QUrl>
#include <QtTest>

namespace {

// Encodes a 6×4 red image as PNG, so the bytes are a real picture whatever name they are saved
// under; the row that tells pictures by their bytes depends on this.
QByteArray png_bytes()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every file under `root` with its bytes.
QMap<QString, QByteArray> files_under(const QString &root)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a hidden file written into the vault would also appear in
    // the comparison; keys are relative to root, such as "images/ya.png".
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(QDir(root).relativeFilePath(it.filePath()), VaultFixture::read_file(it.filePath()));
    }
    return files;
}

// A pane on a vault of its own with the note "n.md" ("uno\ndos") loaded,
// and files "outside" the vault to drop, as a file manager would.
struct Pane
{
    VaultFixture vault;
    CoutCapture out;
    // Members are built in declaration order, so the vault exists before the workspace opens it,
    // and the area is built after the workspace it is given.
    Workspace workspace{vault.root(), false, nullptr};
    EditorArea area{workspace};

    Pane()
    {
        vault.add(QStringLiteral("n.md"), "uno\ndos");
        // A name already taken in the pictures folder, for the row that expects a free name; its
        // bytes are plain text, not an image.
        vault.add(QStringLiteral("images/ya.png"), "existente");
        // Shown and sized so that cursorRect gives real coordinates for the drop point.
        area.resize(600, 400);
        area.show();
    }
    bool load()
    {
        // The spy is set up before load_note so that a note_loaded signal emitted during the call
        // is still caught; wait gives false after 5000 ms without it.
        QSignalSpy loaded(&area, &EditorArea::note_loaded);
        area.load_note(QStringLiteral("n.md"), false, QStringLiteral("n.md"));
        return loaded.wait(5000);
    }
    NoteEditor *editor() const { return area.text_editor(); }

    // Drops the files (names outside the vault) where the line "dos" starts,
    // with the text a file manager adds beside the URLs.
    void drop(const QStringList &names)
    {
        QList<QUrl> urls;
        QStringList text;
        for (const QString &name : names) {
            // Every source path lies outside the vault; the text part holds the same URLs joined
            // by newlines, and dropsFiles later checks that none of it was typed into the note.
            urls << QUrl::fromLocalFile(vault.outside(name));
            text << urls.last().toString();
        }
        QMimeData mime;
        mime.setUrls(urls);
        mime.setText(text.join(QLatin1Char('\n')));
        // Block 1 is the line "dos"; the point is one pixel right of the cursor rectangle at its
        // start, which is why the expected notes put the new lines between "uno" and "dos".
        QTextCursor at(editor()->document()->findBlockByNumber(1));
        const QPoint point = editor()->cursorRect(at).center() + QPoint(1, 0);
        // The three events go straight to the viewport, in the order a real drag delivers them.
        QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor()->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor()->viewport(), &move);
        QDropEvent drop(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor()->viewport(), &drop);
    }
};

} // namespace

// Files dropped from a file manager on the editor: pictures copied into the
// vault's pictures folder and shown, other files attached.
class TestFileDrop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropsFiles_data();
    void dropsFiles();
    void refusedDrops_data();
    void refusedDrops();
};

// clang-format off
void TestFileDrop::dropsFiles_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("contents");
    QTest::addColumn<QString>("note");          // the note on disk once saved
    QTest::addColumn<QStringList>("copies");    // where each file's copy is, in order

    // Built once and shared by every row; the second value has bytes that are not an image.
    const QByteArray png = png_bytes();
    const QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QTest::newRow("nominal: a picture file, copied and linked where it fell")
        << QStringList{"foto.png"} << QList<QByteArray>{png}
        << "uno\n![foto](images/foto.png)\ndos" << QStringList{"images/foto.png"};
    QTest::newRow("nominal: another file, attached as Adjuntar Archivo does")
        << QStringList{"informe final.pdf"} << QList<QByteArray>{pdf}
        << "uno\n[informe final.pdf](images/informe final.pdf)\ndos" << QStringList{"images/informe final.pdf"};
    QTest::newRow("nominal: both at once, one line each, in order")
        << QStringList{"informe.pdf", "foto.png"} << QList<QByteArray>{pdf, png}
        << "uno\n[informe.pdf](images/informe.pdf)\n![foto](images/foto.png)\ndos"
        << QStringList{"images/informe.pdf", "images/foto.png"};
    // Because images/ya.png is taken, the copy becomes ya_1.png; the full-map comparison also
    // checks that the existing file keeps its bytes.
    QTest::newRow("robustness: a name taken in the pictures folder gets a free one")
        << QStringList{"ya.png"} << QList<QByteArray>{png}
        << "uno\n![ya](images/ya_1.png)\ndos" << QStringList{"images/ya_1.png"};
    // foto.dat holds PNG bytes and is linked as a picture with "!"; falsa.png holds text and is
    // linked as an attachment. Both copies still go to images/ under their own names.
    QTest::newRow("robustness: a picture is told by its bytes, not its name")
        << QStringList{"foto.dat", "falsa.png"} << QList<QByteArray>{png, QByteArray("solo texto\n")}
        << "uno\n![foto](images/foto.dat)\n[falsa.png](images/falsa.png)\ndos"
        << QStringList{"images/foto.dat", "images/falsa.png"};
}
// clang-format on

void TestFileDrop::dropsFiles()
{
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, contents);
    QFETCH(QString, note);
    QFETCH(QStringList, copies);
    Pane p;
    for (qsizetype at = 0; at < names.size(); ++at)
        VaultFixture::write_file(p.vault.outside(names.at(at)), contents.at(at));
    QVERIFY(p.load());
    // Taken after loading, so the comparison covers only what the drop and the save write.
    const QMap<QString, QByteArray> before = files_under(p.vault.root());

    p.drop(names);

    QCOMPARE(p.area.save(), EditorArea::SaveOutcome::Saved);
    QCOMPARE(QString::fromUtf8(VaultFixture::read_file(p.vault.path(QStringLiteral("n.md")))), note);
    // Byte for byte copies, nothing else written, nothing replaced.
    QMap<QString, QByteArray> expected = before;
    expected.insert(QStringLiteral("n.md"), note.toUtf8());
    // Each copy is keyed by its vault path, so a copy under another name, or an extra file, makes
    // the map comparison fail.
    for (qsizetype at = 0; at < copies.size(); ++at)
        expected.insert(copies.at(at), contents.at(at));
    QCOMPARE(files_under(p.vault.root()), expected);
    // The originals stay where they were, as they were.
    for (qsizetype at = 0; at < names.size(); ++at)
        QCOMPARE(VaultFixture::read_file(p.vault.outside(names.at(at))), contents.at(at));
    // The URLs from the text part must not have been pasted in as text.
    QVERIFY(!p.editor()->toPlainText().contains(QLatin1String("file:")));
}

// clang-format off
void TestFileDrop::refusedDrops_data()
{
    QTest::addColumn<bool>("read_mode");
    QTest::addColumn<QString>("message"); // empty: none

    // The file is never written in this row, so the drop points at a missing path; one status
    // message is expected, naming the file and giving the system's error text.
    QTest::newRow("robustness: a file that is not there")
        << false << "No se pudo añadir «falta.png»: No existe el archivo o la carpeta";
    QTest::newRow("robustness: read mode takes nothing") << true << "";
}
// clang-format on

void TestFileDrop::refusedDrops()
{
    QFETCH(bool, read_mode);
    QFETCH(QString, message);
    Pane p;
    QVERIFY(p.load());
    if (read_mode) {
        // The file exists only in read mode, so that row is refused only because the editor is
        // read-only, not because the file is missing.
        VaultFixture::write_file(p.vault.outside(QStringLiteral("falta.png")), png_bytes());
        p.editor()->setReadOnly(true);
    }
    const QMap<QString, QByteArray> before = files_under(p.vault.root());
    // Set up before the drop so that every status message it causes is recorded.
    QSignalSpy status(&p.area, &EditorArea::status_message);

    p.drop({QStringLiteral("falta.png")});

    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("uno\ndos"));
    // The text and the modified flag are both unchanged, so a refused drop leaves nothing to save.
    QVERIFY(!p.editor()->document()->isModified());
    QCOMPARE(files_under(p.vault.root()), before);
    QStringList said;
    for (const QList<QVariant> &signal : std::as_const(status))
        said << signal.first().toString();
    // An empty message column means no status signal at all; otherwise exactly one, with exactly
    // that text.
    QCOMPARE(said, message.isEmpty() ? QStringList() : QStringList{message});
}

QTEST_MAIN(TestFileDrop)
#include "test_file_drop.moc"
