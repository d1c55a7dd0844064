/*
 * Tests FileManager on a real vault that VaultFixture builds in a temporary tree. The cases cover
 * listing, reading and saving notes, creating, renaming and moving items, storing images and
 * checking vault ids. Each case builds a fresh fixture, constructs a FileManager on its root,
 * calls one operation, then checks both the returned value and what is left on disk. Failures are
 * checked for their message, and for the error line captured by CoutCapture. The last case repeats
 * the main operations with non-ASCII and emoji paths after the process locale is set to C.
 */
#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include "storage/file_manager.h"
#include "storage/utf8_locale.h"

#include <QtTest>

namespace {

// "b/" for a folder, the title otherwise, joined with "|".
QString describe(const QList<ChildRecord> &children)
{
    QStringList parts;
    for (const ChildRecord &child : children)
        parts << (child.is_folder ? child.title + QLatin1Char('/') : child.title);
    return parts.join(QLatin1Char('|'));
}

// A result's value, or its failure spelt out so that a comparison shows it.
QString text_of(const Result<QString> &result)
{
    // A failed result becomes "<failed: message>", so a QCOMPARE against an expected id prints the
    // reason instead of an empty value.
    return result ? result.value() : QStringLiteral("<failed: %1>").arg(result.message());
}

} // namespace

class TestFileManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void constructorCreatesImagesFolder();
    void paths();

    void listing_data();
    void listing();
    void listingOfMissingFolderOrNote();

    void readAndSave();
    void readTellsUnreadableFromEmpty();
    void headIsTheStartOfTheRead_data();
    void headIsTheStartOfTheRead();

    void createNote_data();
    void createNote();
    void createNeverTruncates();

    void renameItem_data();
    void renameItem();
    void renameFailures_data();
    void renameFailures();

    void moveItem_data();
    void moveItem();

    void saveImage_data();
    void saveImage();
    void saveImageNeverWritesThroughALink();
    void saveImageRefusesPaths();

    void vaultIds_data();
    void vaultIds();

    void nonAsciiPathsUnderCLocale();
};

void TestFileManager::initTestCase()
{
    // Runs once before every case. nonAsciiPathsUnderCLocale shows that it returns true even after
    // the locale has been set to C.
    ensure_utf8_locale();
}

void TestFileManager::constructorCreatesImagesFolder()
{
    VaultFixture fx;
    // The root does not exist yet and is two levels deep, so the constructor must create it as
    // well as its images subfolder.
    const QString fresh = fx.outside(QStringLiteral("nueva/bóveda"));
    FileManager fm(fresh);
    QCOMPARE(fm.root_path(), fresh);
    QCOMPARE(fm.images_path(), fresh + QStringLiteral("/images"));
    QVERIFY(QFileInfo(fm.images_path()).isDir());
}

void TestFileManager::paths()
{
    VaultFixture fx;
    // The trailing "/./" must be normalised away: root_path() comes back equal to the plain
    // fixture root.
    FileManager fm(fx.root() + QStringLiteral("/./"));
    QCOMPARE(fm.root_path(), fx.root());
    QCOMPARE(fm.get_abs_path(QStringLiteral("a/b.md")), fx.path(QStringLiteral("a/b.md")));
    // An absolute path comes back unchanged instead of being joined to the root.
    QCOMPARE(fm.get_abs_path(QStringLiteral("/etc/hosts")), QStringLiteral("/etc/hosts"));
    QCOMPARE(fm._get_rel_path(fx.path(QStringLiteral("a/b.md"))), QStringLiteral("a/b.md"));

    fx.add(QStringLiteral("nota.md"));
    fx.add(QStringLiteral("carpeta/"));
    QVERIFY(fm.file_exists(QStringLiteral("nota.md")));
    // file_exists() answers false for a folder, so it cannot be used to test for folders.
    QVERIFY(!fm.file_exists(QStringLiteral("carpeta")));
    QVERIFY(!fm.file_exists(QStringLiteral("falta.md")));
}

// clang-format off
void TestFileManager::listing_data()
{
    QTest::addColumn<QStringList>("entries"); // created under x/; "name/" is a folder
    QTest::addColumn<QString>("expected");

    // Hidden entries, .txt files and "Nota.MD" are all dropped, so the .md test is case-sensitive,
    // while images match case-insensitively, as c.JPEG in the third row shows.
    QTest::newRow("nominal: folders first, only notes and images")
        << QStringList{"A.md", "c.png", ".oculto.md", "notas.txt", "Nota.MD", "b/", ".git/"}
        << "b/|A|c.png";
    // Titles are compared lower-cased by code point: á is above every ASCII letter, so árbol sorts
    // after zeta.
    QTest::newRow("nominal: lower-cased title, no locale collation")
        << QStringList{"zeta.md", "árbol.md", "Beta.md", "alfa.md"} << "alfa|Beta|zeta|árbol";
    QTest::newRow("nominal: notes and images sorted together")
        << QStringList{"c.JPEG", "b.md", "a.webp", "d.gif", "e.bmp", "f.jpg"}
        << "a.webp|b|c.JPEG|d.gif|e.bmp|f.jpg";
    // Only the last ".md" is stripped: "plan.md.md" lists as plan.md and "v1.2.md" as v1.2.
    QTest::newRow("nominal: only the final extension goes") << QStringList{"v1.2.md", "plan.md.md"}
                                                            << "plan.md|v1.2";
    // U+1D49C is stored as a surrogate pair whose first unit is below U+FF5A. Placing it last
    // shows the sort compares code points, not UTF-16 units.
    QTest::newRow("robustness: code points beyond U+FFFF sort last")
        << QStringList{QStringLiteral("\U0001D49C.md"), QStringLiteral("\uFF5A.md"), "m.md"}
        << QStringLiteral("m|\uFF5A|\U0001D49C");
    QTest::newRow("robustness: a folder named like a note is a folder")
        << QStringList{"raro.md/", "nota.md"} << "raro.md/|nota";
}
// clang-format on

void TestFileManager::listing()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);
    VaultFixture fx;
    for (const QString &entry : entries)
        fx.add(QStringLiteral("x/") + entry, "texto");
    FileManager fm(fx.root());

    const QList<ChildRecord> children = fm.get_children(QStringLiteral("x"));
    QCOMPARE(describe(children), expected);
    // Every id is the path relative to the vault, prefixed by the listed folder, and carries no
    // trailing slash even for folders.
    for (const ChildRecord &child : children)
        QVERIFY2(child.id.startsWith(QLatin1String("x/")) && !child.id.endsWith(QLatin1Char('/')),
                 qPrintable(child.id));
}

void TestFileManager::listingOfMissingFolderOrNote()
{
    VaultFixture fx;
    fx.add(QStringLiteral("n.md"), "hola");
    fx.add(QStringLiteral("sub/a.md"));
    QVERIFY(QFile::link(fx.path(QStringLiteral("sub")), fx.path(QStringLiteral("enlace"))));
    // roto.md points at a file that does not exist, so the link dangles.
    QVERIFY(QFile::link(fx.path(QStringLiteral("no-existe.md")), fx.path(QStringLiteral("roto.md"))));
    FileManager fm(fx.root());

    // A missing folder and a path that names a note both give an empty list, not an error.
    QVERIFY(fm.get_children(QStringLiteral("falta")).isEmpty());
    QVERIFY(fm.get_children(QStringLiteral("n.md")).isEmpty());
    // A link to a folder is a folder; a dangling link is nothing.
    QCOMPARE(describe(fm.get_children()), QStringLiteral("enlace/|images/|sub/|n"));
    // Children of a linked folder get ids under the link's own path, not under the path it points
    // to.
    QCOMPARE(fm.get_children(QStringLiteral("enlace")).value(0),
             (ChildRecord{QStringLiteral("enlace/a.md"), QStringLiteral("a"), false}));
}

void TestFileManager::readAndSave()
{
    VaultFixture fx;
    fx.add(QStringLiteral("crlf.md"), "uno\r\ndos\rtres\n");
    FileManager fm(fx.root());

    // Both CRLF and a lone CR are turned into LF on read.
    QCOMPARE(fm.read_note(QStringLiteral("crlf.md")), std::optional<QString>(QStringLiteral("uno\ndos\ntres\n")));
    QCOMPARE(fm.read_note(QStringLiteral("falta.md")), std::nullopt);

    const QString text = QStringLiteral("# Título\n\nñandú 😀\r\n");
    QVERIFY(fm.save_note(QStringLiteral("nueva.md"), text));
    // Saving writes the text as UTF-8 exactly, keeping its CRLF, so line breaks are only
    // normalised on read.
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("nueva.md"))), text.toUtf8());

    CoutCapture out;
    // Saving into a folder that does not exist fails without creating it, and reports the absolute
    // path in the captured output.
    QVERIFY(!fm.save_note(QStringLiteral("sin/carpeta.md"), text));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("sin"))));
    QVERIFY2(
        out.text().startsWith(QStringLiteral("Error saving file %1: ").arg(fx.path(QStringLiteral("sin/carpeta.md")))),
        qPrintable(out.text()));
}

void TestFileManager::readTellsUnreadableFromEmpty()
{
    VaultFixture fx;
    fx.add(QStringLiteral("vacia.md"));
    fx.add(QStringLiteral("latin1.md"), "caf\xe9");
    fx.add(QStringLiteral("carpeta/"));
    FileManager fm(fx.root());

    // An empty note reads as Ok with empty text, which keeps it distinct from a Missing note.
    QCOMPARE(fm.read_note_result(QStringLiteral("vacia.md")).status, NoteReadResult::Status::Ok);
    QCOMPARE(fm.read_note(QStringLiteral("vacia.md")), std::optional<QString>(QString()));
    QCOMPARE(fm.read_note_result(QStringLiteral("falta.md")).status, NoteReadResult::Status::Missing);

    // Invalid UTF-8 and a folder both count as Unreadable: the result carries an error text,
    // read_note gives nullopt, and the absolute path is reported.
    for (const QString &id : {QStringLiteral("latin1.md"), QStringLiteral("carpeta")}) {
        CoutCapture out;
        const NoteReadResult result = fm.read_note_result(id);
        QCOMPARE(result.status, NoteReadResult::Status::Unreadable);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(fm.read_note(id), std::nullopt);
        QVERIFY2(out.text().startsWith(QStringLiteral("Error reading file %1: ").arg(fx.path(id))),
                 qPrintable(out.text()));
    }
}

// clang-format off
void TestFileManager::headIsTheStartOfTheRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("head"); // "<none>": no head
    // "uno\ndos\n" is 8 bytes and fits within 9. At a limit of 6 the second line would end at byte
    // 8, so only "uno\n" is returned.
    QTest::newRow("nominal: whole lines within the limit") << QByteArray("uno\ndos\ntres") << 9 << "uno\ndos\n";
    QTest::newRow("nominal: a line cut by the limit is left out") << QByteArray("uno\ndos\ntres") << 6 << "uno\n";
    QTest::newRow("nominal: line breaks as the whole read gives them") << QByteArray("a\r\nb\rc\n") << 100
                                                                      << "a\nb\nc\n";
    // Text with no line break has no complete line, so there is no head even though the limit
    // covers all of it.
    QTest::newRow("edge: no whole line") << QByteArray("sin salto") << 100 << "<none>";
    // The limit falls inside jardín, so only the first, complete line is returned.
    QTest::newRow("edge: a character cut by the limit is in no whole line")
        << QByteArray("ñandú\njardín") << 9 << "ñandú\n";
    QTest::newRow("robustness: not UTF-8") << QByteArray("caf\xe9\nbien\n") << 100 << "<none>";
}
// clang-format on

void TestFileManager::headIsTheStartOfTheRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, limit);
    QFETCH(QString, head);
    VaultFixture fx;
    fx.add(QStringLiteral("n.md"), bytes);
    fx.add(QStringLiteral("carpeta/"));
    FileManager fm(fx.root());
    CoutCapture out;
    const std::optional<QString> read = fm.read_note_head(QStringLiteral("n.md"), limit);
    QCOMPARE(read, head == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(head));
    if (read)
        QVERIFY(fm.read_note_result(QStringLiteral("n.md")).text.startsWith(*read));
    // A folder and a missing note both give no head, whatever the limit.
    QCOMPARE(fm.read_note_head(QStringLiteral("carpeta"), limit), std::nullopt);
    QCOMPARE(fm.read_note_head(QStringLiteral("falta.md"), limit), std::nullopt);
}

// clang-format off
void TestFileManager::createNote_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("is_folder");
    QTest::addColumn<QString>("created"); // "name/" for a folder

    // Missing parent folders are created, and ".md" is added to a note id that lacks it.
    QTest::newRow("nominal: missing parents are made") << "a/b/Nota" << false << "a/b/Nota.md";
    QTest::newRow("nominal: .md is not doubled") << "Plan.md" << false << "Plan.md";
    QTest::newRow("nominal: folder with parents") << "x/y/z" << true << "x/y/z/";
    // The constructor already created images, so creating an existing folder counts as success.
    QTest::newRow("nominal: existing folder is success") << "images" << true << "images/";
    QTest::newRow("nominal: non-ASCII name") << "Diseño/Índice" << false << "Diseño/Índice.md";
}
// clang-format on

void TestFileManager::createNote()
{
    QFETCH(QString, id);
    QFETCH(bool, is_folder);
    QFETCH(QString, created);
    VaultFixture fx;
    FileManager fm(fx.root());

    QVERIFY(fm.create_note(id, is_folder));
    const QFileInfo info(fx.path(created));
    QCOMPARE(info.isDir(), is_folder);
    QCOMPARE(info.isFile(), !is_folder);
    if (!is_folder)
        QCOMPARE(info.size(), 0);
}

void TestFileManager::createNeverTruncates()
{
    VaultFixture fx;
    fx.add(QStringLiteral("a/b/Nota.md"), "contenido");
    fx.add(QStringLiteral("archivo"), "no soy carpeta");
    FileManager fm(fx.root());

    CoutCapture out;
    // An existing note is refused whether or not the id ends in .md, and its content survives.
    QVERIFY(!fm.create_note(QStringLiteral("a/b/Nota")));
    QVERIFY(!fm.create_note(QStringLiteral("a/b/Nota.md")));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("a/b/Nota.md"))), QByteArray("contenido"));
    QVERIFY(out.text().startsWith(QStringLiteral("Error creating %1: ").arg(fx.path(QStringLiteral("a/b/Nota.md")))));

    // A folder cannot be created where a file already has the name, and the file is left
    // untouched.
    QVERIFY(!fm.create_note(QStringLiteral("archivo"), true));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("archivo"))), QByteArray("no soy carpeta"));
}

// clang-format off
void TestFileManager::renameItem_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("new_name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nominal: note gets .md") << "Ideas.md" << "Plan" << "Plan.md";
    QTest::newRow("nominal: note with .md given") << "Ideas.md" << "Plan.md" << "Plan.md";
    QTest::newRow("nominal: folder keeps the name") << "Viejo" << "Nuevo" << "Nuevo";
    QTest::newRow("nominal: stays in its folder") << "Viejo/dentro.md" << "fuera" << "Viejo/fuera.md";
    // Only notes get .md added; an image keeps exactly the new name given.
    QTest::newRow("nominal: image gets no extension") << "images/pic.png" << "foto" << "images/foto";
    // raro.md is a folder, so it is not treated as a note and the new name gets no extension.
    QTest::newRow("nominal: folder named x.md is not a note") << "raro.md" << "otro" << "otro";
}
// clang-format on

void TestFileManager::renameItem()
{
    QFETCH(QString, id);
    QFETCH(QString, new_name);
    QFETCH(QString, expected);
    VaultFixture fx;
    fx.add(QStringLiteral("Ideas.md"), "ideas");
    fx.add(QStringLiteral("Viejo/dentro.md"), "dentro");
    fx.add(QStringLiteral("images/pic.png"), "png");
    fx.add(QStringLiteral("raro.md/"));
    // Files have their bytes captured to check they survive the rename. A folder gives an empty
    // array, which skips that check.
    const QByteArray before = QFileInfo(fx.path(id)).isFile() ? VaultFixture::read_file(fx.path(id)) : QByteArray();
    FileManager fm(fx.root());

    // rename_item returns the new id, and the item stays in its parent folder.
    QCOMPARE(text_of(fm.rename_item(id, new_name)), expected);
    QVERIFY(!QFileInfo::exists(fx.path(id)));
    QVERIFY(QFileInfo::exists(fx.path(expected)));
    if (!before.isEmpty())
        QCOMPARE(VaultFixture::read_file(fx.path(expected)), before);
}

// clang-format off
void TestFileManager::renameFailures_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("new_name");
    QTest::addColumn<QString>("message");

    QTest::newRow("robustness: onto an existing note")
        << "Ideas.md" << "Plan" << "Ya existe un archivo o carpeta llamado 'Plan.md'";
    // Carpeta.md is a folder, and the given name already ends in .md, so nothing is added and the
    // clash is with the folder.
    QTest::newRow("robustness: onto an existing folder")
        << "Ideas.md" << "Carpeta.md" << "Ya existe un archivo o carpeta llamado 'Carpeta.md'";
    QTest::newRow("robustness: folder onto a folder")
        << "Carpeta.md" << "Otra" << "Ya existe un archivo o carpeta llamado 'Otra'";
    // Any name containing '/' is refused before it could reach another folder, including names
    // that climb out of the vault.
    QTest::newRow("robustness: name with a slash") << "Ideas.md" << "../fuera" << "El nombre no puede contener '/'.";
    QTest::newRow("robustness: name ..") << "Otra" << ".." << "El nombre no puede ser '.' ni '..'.";
    QTest::newRow("robustness: empty name") << "Ideas.md" << "" << "El nombre no puede estar vacío.";
    QTest::newRow("robustness: missing item") << "falta.md" << "nuevo" << "No existe el archivo o la carpeta";
    // An empty id names the vault root, which cannot be renamed.
    QTest::newRow("robustness: the vault root")
        << "" << "otro" << "La carpeta raíz de la bóveda no se puede modificar";
    QTest::newRow("robustness: item outside")
        << "../fuera.md" << "dentro" << "La ruta '../fuera.md' queda fuera de la bóveda";
}
// clang-format on

void TestFileManager::renameFailures()
{
    QFETCH(QString, id);
    QFETCH(QString, new_name);
    QFETCH(QString, message);
    VaultFixture fx;
    fx.add(QStringLiteral("Ideas.md"), "ideas");
    fx.add(QStringLiteral("Plan.md"), "plan");
    fx.add(QStringLiteral("Carpeta.md/x.md"), "x");
    fx.add(QStringLiteral("Otra/y.md"), "y");
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera.md")), "fuera");
    FileManager fm(fx.root());

    const Result<QString> renamed = fm.rename_item(id, new_name);
    QVERIFY(!renamed);
    QCOMPARE(renamed.kind(), Failure::Kind::Failed);
    QCOMPARE(renamed.message(), message);
    // Whatever the failure, every file inside and outside the vault keeps its content, and the
    // root is still a folder.
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("Ideas.md"))), QByteArray("ideas"));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("Plan.md"))), QByteArray("plan"));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("Carpeta.md/x.md"))), QByteArray("x"));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("Otra/y.md"))), QByteArray("y"));
    QCOMPARE(VaultFixture::read_file(fx.outside(QStringLiteral("fuera.md"))), QByteArray("fuera"));
    QVERIFY(QFileInfo(fx.root()).isDir());
}

// clang-format off
void TestFileManager::moveItem_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("expected"); // empty: the move fails

    QTest::newRow("nominal: to the root") << "x/n.md" << "" << "n.md";
    QTest::newRow("nominal: into a folder") << "raiz.md" << "x/y" << "x/y/raiz.md";
    QTest::newRow("nominal: folder with its content") << "x/y" << "" << "y";
    // Moving an item to the folder it is already in succeeds and returns the same id.
    QTest::newRow("nominal: where it already is") << "x/n.md" << "x" << "x/n.md";
    QTest::newRow("robustness: folder into itself") << "x" << "x" << "";
    QTest::newRow("robustness: folder below itself") << "x" << "x/y" << "";
    // x/n.md already exists, so moving x/y/n.md into x must fail rather than overwrite it.
    QTest::newRow("robustness: name taken at destination") << "x/y/n.md" << "x" << "";
    QTest::newRow("robustness: missing destination") << "raiz.md" << "falta" << "";
    QTest::newRow("robustness: destination outside") << "raiz.md" << ".." << "";
    QTest::newRow("robustness: the root itself") << "" << "x" << "";
}
// clang-format on

void TestFileManager::moveItem()
{
    QFETCH(QString, id);
    QFETCH(QString, parent);
    QFETCH(QString, expected);
    VaultFixture fx;
    fx.add(QStringLiteral("x/n.md"), "n");
    fx.add(QStringLiteral("x/y/n.md"), "otra n");
    fx.add(QStringLiteral("raiz.md"), "raiz");
    FileManager fm(fx.root());

    CoutCapture out;
    const Result<QString> result = fm.move_item(id, parent);
    if (expected.isEmpty()) {
        QVERIFY(!result);
        // The failure is also printed, as a line that starts with "Error moving " and ends with
        // the same message the result carries.
        QVERIFY2(out.text().startsWith(QStringLiteral("Error moving ")), qPrintable(out.text()));
        QVERIFY2(out.text().endsWith(QStringLiteral(": %1\n").arg(result.message())), qPrintable(out.text()));
        QVERIFY2(out.text().startsWith(QStringLiteral("Error moving ")), qPrintable(out.text()));
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("x/n.md"))), QByteArray("n"));
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("x/y/n.md"))), QByteArray("otra n"));
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("raiz.md"))), QByteArray("raiz"));
        // A failed move to ".." must not leave a copy beside the vault.
        QVERIFY(!QFileInfo::exists(fx.outside(QStringLiteral("raiz.md"))));
        return;
    }
    QCOMPARE(text_of(result), expected);
    QVERIFY(QFileInfo::exists(fx.path(expected)));
    // When the destination is the item's own folder, the id is unchanged and still exists, so the
    // removal check is skipped.
    if (expected != id)
        QVERIFY(!QFileInfo::exists(fx.path(id)));
}

// clang-format off
void TestFileManager::saveImage_data()
{
    QTest::addColumn<QStringList>("existing"); // in images/; "name/" is a folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nominal: free name") << QStringList{} << "foto.png" << "images/foto.png";
    QTest::newRow("nominal: counter skips taken names")
        << QStringList{"foto.png", "foto_1.png"} << "foto.png" << "images/foto_2.png";
    QTest::newRow("nominal: no extension") << QStringList{"archivo"} << "archivo" << "images/archivo_1";
    // The counter goes before the last dot only: a.b.c becomes a.b_1.c.
    QTest::newRow("nominal: last dot splits") << QStringList{"a.b.c"} << "a.b.c" << "images/a.b_1.c";
    // A folder with the wanted name counts as taken, just as a file does.
    QTest::newRow("robustness: a folder takes the name") << QStringList{"foto.png/"} << "foto.png"
                                                         << "images/foto_1.png";
}
// clang-format on

void TestFileManager::saveImage()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    VaultFixture fx;
    for (const QString &entry : existing)
        fx.add(QStringLiteral("images/") + entry, "viejo");
    FileManager fm(fx.root());
    // With images/ gone, save_image must recreate it; the entries are then added back for the rows
    // that have any.
    QDir(fm.images_path()).removeRecursively(); // recreated on demand
    for (const QString &entry : existing)
        fx.add(QStringLiteral("images/") + entry, "viejo");

    // The explicit length of 13 keeps the embedded zero byte, which a C-string length would cut
    // off, so the save is checked as binary-exact.
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0datos", 13);
    QCOMPARE(text_of(fm.save_image(bytes, name)), expected);
    QCOMPARE(VaultFixture::read_file(fx.path(expected)), bytes);
    // Existing files must keep their content; folders are skipped because they have no bytes to
    // read.
    for (const QString &entry : existing) {
        if (!entry.endsWith(QLatin1Char('/')))
            QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("images/") + entry)), QByteArray("viejo"));
    }
}

void TestFileManager::saveImageNeverWritesThroughALink()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    const QString target = fx.outside(QStringLiteral("victima.png"));
    // images/foto.png is a dangling link to a file outside the vault. It still takes the name, so
    // the counter moves on to foto_1.png and the target is never created.
    QVERIFY(QFile::link(target, fx.path(QStringLiteral("images/foto.png"))));

    QCOMPARE(text_of(fm.save_image("datos", QStringLiteral("foto.png"))), QStringLiteral("images/foto_1.png"));
    QVERIFY(!QFileInfo::exists(target));
}

void TestFileManager::saveImageRefusesPaths()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    const QList<std::pair<QString, QString>> refused{
        {QStringLiteral("../fuera.png"), QStringLiteral("El nombre no puede contener '/'.")},
        {QStringLiteral("a/b.png"), QStringLiteral("El nombre no puede contener '/'.")},
        {QStringLiteral(".."), QStringLiteral("El nombre no puede ser '.' ni '..'.")},
        {QString(), QStringLiteral("El nombre no puede estar vacío.")},
        // A hidden picture would never be listed.
        {QStringLiteral(".png"), QStringLiteral("Los nombres que empiezan por '.' quedan ocultos.")},
    };
    for (const auto &[name, problem] : refused) {
        const Result<QString> saved = fm.save_image("datos", name);
        QVERIFY(!saved);
        // Each refusal wraps its specific problem in a common message that quotes the name.
        QCOMPARE(saved.message(), QStringLiteral("El nombre de archivo '%1' no es válido: %2").arg(name, problem));
    }
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("fuera.png"))));
    // A refused save leaves the images folder empty, hidden entries included.
    QCOMPARE(QDir(fm.images_path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).size(), 0);
}

void TestFileManager::nonAsciiPathsUnderCLocale()
{
    // Sets the whole process to the C locale, so ensure_utf8_locale must report success from that
    // state before any path is used.
    std::setlocale(LC_ALL, "C");
    QVERIFY(ensure_utf8_locale());

    VaultFixture fx;
    FileManager fm(fx.outside(QStringLiteral("Bóveda ñ")));
    // create_note adds .md, which is why the save and the listing use "Índice 😀.md" and "Índice
    // 😀".
    QVERIFY(fm.create_note(QStringLiteral("Año/Índice 😀")));
    QVERIFY(fm.save_note(QStringLiteral("Año/Índice 😀.md"), QStringLiteral("pingüino")));
    QCOMPARE(describe(fm.get_children(QStringLiteral("Año"))), QStringLiteral("Índice 😀"));
    // Content search is case-insensitive here too, and returns paths relative to the vault.
    QCOMPARE(fm.search_content(QStringLiteral("PINGÜINO")).value(0).path, QStringLiteral("Año/Índice 😀.md"));
    QCOMPARE(text_of(fm.rename_item(QStringLiteral("Año"), QStringLiteral("Época"))), QStringLiteral("Época"));
    // resolve_file_path finds a bare file name inside the renamed folder and returns its absolute
    // path.
    QCOMPARE(fm.resolve_file_path(QStringLiteral("Índice 😀.md")),
             std::optional<QString>(fm.root_path() + QStringLiteral("/Época/Índice 😀.md")));
}

// clang-format off
void TestFileManager::vaultIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("inside");
    QTest::newRow("nominal: note") << "a.md" << true;
    QTest::newRow("nominal: note in a folder") << "Carpeta/b.md" << true;
    QTest::newRow("robustness: absolute path") << "/etc/hostname" << false;
    QTest::newRow("robustness: climbs out") << "../fuera.md" << false;
    // The path first goes into Carpeta, then climbs two levels and ends up outside the vault.
    QTest::newRow("robustness: climbs out from a folder") << "Carpeta/../../fuera.md" << false;
    QTest::newRow("robustness: empty") << "" << false;
    // "." names the root itself, which is not a vault id any more than the empty string is.
    QTest::newRow("robustness: the root itself") << "." << false;
}
// clang-format on

void TestFileManager::vaultIds()
{
    QFETCH(QString, id);
    QFETCH(bool, inside);
    VaultFixture fx;
    QCOMPARE(FileManager(fx.root()).is_vault_id(id), inside);
}

QTEST_GUILESS_MAIN(TestFileManager)
#include "test_file_manager.moc"
