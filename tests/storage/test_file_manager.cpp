#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/vault_fixture.h"

#include "storage/file_manager.h"
#include "storage/leftover_temporaries.h"
#include "storage/utf8_locale.h"
#include "storage/vault_error.h"

#include <QtTest>

#include <unistd.h>

namespace {

// "b/" for a folder, the title otherwise, joined with "|".
QString describe(const QList<ChildRecord> &children)
{
    QStringList parts;
    for (const ChildRecord &child : children)
        parts << (child.is_folder ? child.title + QLatin1Char('/') : child.title);
    return parts.join(QLatin1Char('|'));
}

QString describe(const QList<SearchHit> &hits)
{
    QStringList parts;
    for (const SearchHit &hit : hits)
        parts << hit.path + QLatin1String(" [") + hit.title + QLatin1String("] ") + hit.snippet;
    return parts.join(QLatin1Char('\n'));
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

    void search_data();
    void search();
    void searchStopsAtFiftyHits();
    void searchEmptyQueryMatchesEveryNote();
    void searchPassesOverUnreadableNote();

    void resolveFilePath_data();
    void resolveFilePath();

    void confinement_data();
    void confinement();
    void deleteItem();
    void deleteLinkKeepsTarget();

    void failedSaveKeepsOldNote_data();
    void failedSaveKeepsOldNote();

    void savingThroughLinks_data();
    void savingThroughLinks();
    void readOnlyNoteIsRefused();
    void firstNoteIsReadable();
    void vaultIds_data();
    void vaultIds();
    void leftoverTemporaries();
    void saveIntoReadOnlyFolderFails();

    void nonAsciiPathsUnderCLocale();
};

void TestFileManager::initTestCase()
{
    ensure_utf8_locale();
}

void TestFileManager::constructorCreatesImagesFolder()
{
    VaultFixture fx;
    const QString fresh = fx.outside(QStringLiteral("nueva/bóveda"));
    FileManager fm(fresh);
    QCOMPARE(fm.root_path(), fresh);
    QCOMPARE(fm.images_path(), fresh + QStringLiteral("/images"));
    QVERIFY(QFileInfo(fm.images_path()).isDir());
}

void TestFileManager::paths()
{
    VaultFixture fx;
    FileManager fm(fx.root() + QStringLiteral("/./"));
    QCOMPARE(fm.root_path(), fx.root());
    QCOMPARE(fm.get_abs_path(QStringLiteral("a/b.md")), fx.path(QStringLiteral("a/b.md")));
    QCOMPARE(fm.get_abs_path(QStringLiteral("/etc/hosts")), QStringLiteral("/etc/hosts"));
    QCOMPARE(fm._get_rel_path(fx.path(QStringLiteral("a/b.md"))), QStringLiteral("a/b.md"));

    fx.add(QStringLiteral("nota.md"));
    fx.add(QStringLiteral("carpeta/"));
    QVERIFY(fm.file_exists(QStringLiteral("nota.md")));
    QVERIFY(!fm.file_exists(QStringLiteral("carpeta")));
    QVERIFY(!fm.file_exists(QStringLiteral("falta.md")));
}

// clang-format off
void TestFileManager::listing_data()
{
    QTest::addColumn<QStringList>("entries"); // created under x/; "name/" is a folder
    QTest::addColumn<QString>("expected");

    QTest::newRow("nominal: folders first, only notes and images")
        << QStringList{"A.md", "c.png", ".oculto.md", "notas.txt", "Nota.MD", "b/", ".git/"}
        << "b/|A|c.png";
    QTest::newRow("nominal: lower-cased title, no locale collation")
        << QStringList{"zeta.md", "árbol.md", "Beta.md", "alfa.md"} << "alfa|Beta|zeta|árbol";
    QTest::newRow("nominal: notes and images sorted together")
        << QStringList{"c.JPEG", "b.md", "a.webp", "d.gif", "e.bmp", "f.jpg"}
        << "a.webp|b|c.JPEG|d.gif|e.bmp|f.jpg";
    QTest::newRow("nominal: only the final extension goes") << QStringList{"v1.2.md", "plan.md.md"}
                                                            << "plan.md|v1.2";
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
    QVERIFY(QFile::link(fx.path(QStringLiteral("no-existe.md")), fx.path(QStringLiteral("roto.md"))));
    FileManager fm(fx.root());

    QVERIFY(fm.get_children(QStringLiteral("falta")).isEmpty());
    QVERIFY(fm.get_children(QStringLiteral("n.md")).isEmpty());
    // A link to a folder is a folder; a dangling link is nothing.
    QCOMPARE(describe(fm.get_children()), QStringLiteral("enlace/|images/|sub/|n"));
    QCOMPARE(fm.get_children(QStringLiteral("enlace")).value(0),
             (ChildRecord{QStringLiteral("enlace/a.md"), QStringLiteral("a"), false}));
}

void TestFileManager::readAndSave()
{
    VaultFixture fx;
    fx.add(QStringLiteral("crlf.md"), "uno\r\ndos\rtres\n");
    FileManager fm(fx.root());

    QCOMPARE(fm.read_note(QStringLiteral("crlf.md")), std::optional<QString>(QStringLiteral("uno\ndos\ntres\n")));
    QCOMPARE(fm.read_note(QStringLiteral("falta.md")), std::nullopt);

    const QString text = QStringLiteral("# Título\n\nñandú 😀\r\n");
    QVERIFY(fm.save_note(QStringLiteral("nueva.md"), text));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("nueva.md"))), text.toUtf8());

    CoutCapture out;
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

    QCOMPARE(fm.read_note_result(QStringLiteral("vacia.md")).status, NoteReadResult::Status::Ok);
    QCOMPARE(fm.read_note(QStringLiteral("vacia.md")), std::optional<QString>(QString()));
    QCOMPARE(fm.read_note_result(QStringLiteral("falta.md")).status, NoteReadResult::Status::Missing);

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
    QTest::newRow("nominal: whole lines within the limit") << QByteArray("uno\ndos\ntres") << 9 << "uno\ndos\n";
    QTest::newRow("nominal: a line cut by the limit is left out") << QByteArray("uno\ndos\ntres") << 6 << "uno\n";
    QTest::newRow("nominal: line breaks as the whole read gives them") << QByteArray("a\r\nb\rc\n") << 100
                                                                      << "a\nb\nc\n";
    QTest::newRow("edge: no whole line") << QByteArray("sin salto") << 100 << "<none>";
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
    QCOMPARE(fm.read_note_head(QStringLiteral("carpeta"), limit), std::nullopt);
    QCOMPARE(fm.read_note_head(QStringLiteral("falta.md"), limit), std::nullopt);
}

// clang-format off
void TestFileManager::createNote_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("is_folder");
    QTest::addColumn<QString>("created"); // "name/" for a folder

    QTest::newRow("nominal: missing parents are made") << "a/b/Nota" << false << "a/b/Nota.md";
    QTest::newRow("nominal: .md is not doubled") << "Plan.md" << false << "Plan.md";
    QTest::newRow("nominal: folder with parents") << "x/y/z" << true << "x/y/z/";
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
    QVERIFY(!fm.create_note(QStringLiteral("a/b/Nota")));
    QVERIFY(!fm.create_note(QStringLiteral("a/b/Nota.md")));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("a/b/Nota.md"))), QByteArray("contenido"));
    QVERIFY(out.text().startsWith(QStringLiteral("Error creating %1: ").arg(fx.path(QStringLiteral("a/b/Nota.md")))));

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
    QTest::newRow("nominal: image gets no extension") << "images/pic.png" << "foto" << "images/foto";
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
    const QByteArray before = QFileInfo(fx.path(id)).isFile() ? VaultFixture::read_file(fx.path(id)) : QByteArray();
    FileManager fm(fx.root());

    QCOMPARE(fm.rename_item(id, new_name), expected);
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

    QTest::newRow("robustness: onto an existing note") << "Ideas.md" << "Plan";
    QTest::newRow("robustness: onto an existing folder") << "Ideas.md" << "Carpeta.md";
    QTest::newRow("robustness: folder onto a folder") << "Carpeta.md" << "Otra";
    QTest::newRow("robustness: name with a slash") << "Ideas.md" << "../fuera";
    QTest::newRow("robustness: name ..") << "Otra" << "..";
    QTest::newRow("robustness: empty name") << "Ideas.md" << "";
    QTest::newRow("robustness: missing item") << "falta.md" << "nuevo";
    QTest::newRow("robustness: the vault root") << "" << "otro";
    QTest::newRow("robustness: item outside") << "../fuera.md" << "dentro";
}
// clang-format on

void TestFileManager::renameFailures()
{
    QFETCH(QString, id);
    QFETCH(QString, new_name);
    VaultFixture fx;
    fx.add(QStringLiteral("Ideas.md"), "ideas");
    fx.add(QStringLiteral("Plan.md"), "plan");
    fx.add(QStringLiteral("Carpeta.md/x.md"), "x");
    fx.add(QStringLiteral("Otra/y.md"), "y");
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera.md")), "fuera");
    FileManager fm(fx.root());

    try {
        fm.rename_item(id, new_name);
        QFAIL("rename_item should have failed");
    } catch (const VaultError &error) {
        QVERIFY(!error.message().isEmpty());
    }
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
    QTest::newRow("nominal: where it already is") << "x/n.md" << "x" << "x/n.md";
    QTest::newRow("robustness: folder into itself") << "x" << "x" << "";
    QTest::newRow("robustness: folder below itself") << "x" << "x/y" << "";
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
    const std::optional<QString> result = fm.move_item(id, parent);
    if (expected.isEmpty()) {
        QCOMPARE(result, std::nullopt);
        QVERIFY2(out.text().startsWith(QStringLiteral("Error moving ")), qPrintable(out.text()));
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("x/n.md"))), QByteArray("n"));
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("x/y/n.md"))), QByteArray("otra n"));
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("raiz.md"))), QByteArray("raiz"));
        QVERIFY(!QFileInfo::exists(fx.outside(QStringLiteral("raiz.md"))));
        return;
    }
    QCOMPARE(result, std::optional<QString>(expected));
    QVERIFY(QFileInfo::exists(fx.path(expected)));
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
    QTest::newRow("nominal: last dot splits") << QStringList{"a.b.c"} << "a.b.c" << "images/a.b_1.c";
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
    QDir(fm.images_path()).removeRecursively(); // recreated on demand
    for (const QString &entry : existing)
        fx.add(QStringLiteral("images/") + entry, "viejo");

    const QByteArray bytes("\x89PNG\r\n\x1a\n\0datos", 13);
    QCOMPARE(fm.save_image(bytes, name), expected);
    QCOMPARE(VaultFixture::read_file(fx.path(expected)), bytes);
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
    QVERIFY(QFile::link(target, fx.path(QStringLiteral("images/foto.png"))));

    QCOMPARE(fm.save_image("datos", QStringLiteral("foto.png")), QStringLiteral("images/foto_1.png"));
    QVERIFY(!QFileInfo::exists(target));
}

void TestFileManager::saveImageRefusesPaths()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    for (const QString &name : {QStringLiteral("../fuera.png"), QStringLiteral("a/b.png"), QStringLiteral(".."),
                                QString(), QStringLiteral(".png")}) { // a hidden picture would never be listed
        QVERIFY_THROWS_EXCEPTION(VaultError, fm.save_image("datos", name));
    }
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("fuera.png"))));
    QCOMPARE(QDir(fm.images_path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).size(), 0);
}

// clang-format off
void TestFileManager::search_data()
{
    QTest::addColumn<QStringList>("notes"); // "id=content"
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("expected"); // describe() of the hits

    const QString long_text = QString(50, QLatin1Char('a')) + QStringLiteral("CLAVE") + QString(50, QLatin1Char('b'));
    QTest::newRow("nominal: 40 characters either side")
        << QStringList{QStringLiteral("n.md=") + long_text} << "clave"
        << QStringLiteral("n.md [n] ...") + QString(40, QLatin1Char('a')) + QStringLiteral("CLAVE")
               + QString(40, QLatin1Char('b')) + QStringLiteral("...");
    QTest::newRow("nominal: match near the start keeps the first character")
        << QStringList{"n.md=Hola mundo y algo más"} << "mundo" << "n.md [n] ...Hola mundo y algo más...";
    QTest::newRow("nominal: whole five-character note") << QStringList{"n.md=Corto"} << "corto"
                                                        << "n.md [n] ...Corto...";
    QTest::newRow("nominal: positions count code points, not UTF-16")
        << QStringList{QStringLiteral("n.md=") + QString(39, QLatin1Char('x')) + QStringLiteral("😀😀 clave")}
        << "clave" << QStringLiteral("n.md [n] ...") + QString(37, QLatin1Char('x')) + QStringLiteral("😀😀 clave...");
    QTest::newRow("nominal: line breaks become spaces")
        << QStringList{"n.md=uno\r\ndos\rtres\nclave"} << "clave" << "n.md [n] ...uno dos tres clave...";
    QTest::newRow("nominal: Unicode case folding")
        << QStringList{"n.md=El ÁRBOL grande"} << "árbol" << "n.md [n] ...El ÁRBOL grande...";
    QTest::newRow("nominal: Kelvin sign lower-cases to k")
        << QStringList{QStringLiteral("n.md=2 \u212Am")} << "km" << QStringLiteral("n.md [n] ...2 \u212Am...");
    QTest::newRow("nominal: only contents, not titles")
        << QStringList{"clave.md=nada", "otra.md=la clave"} << "clave" << "otra.md [otra] ...la clave...";
    QTest::newRow("nominal: a folder's files before its sub-folders")
        << QStringList{"a/z/n.md=clave", "a/n.md=clave", "b.md=clave"} << "clave"
        << "b.md [b] ...clave...\na/n.md [n] ...clave...\na/z/n.md [n] ...clave...";
    QTest::newRow("nominal: hidden folders are not searched, images are not notes")
        << QStringList{".obsidian/n.md=clave", "x.txt=clave", "N.MD=clave", "v.md=clave"} << "clave"
        << "v.md [v] ...clave...";
    QTest::newRow("robustness: ill-formed bytes are dropped")
        << QStringList{QStringLiteral("n.md=cl\xff") + QStringLiteral("ave")} << "clave" << "n.md [n] ...clave...";
    QTest::newRow("robustness: no match") << QStringList{"n.md=nada"} << "clave" << "";
}
// clang-format on

void TestFileManager::search()
{
    QFETCH(QStringList, notes);
    QFETCH(QString, query);
    QFETCH(QString, expected);
    VaultFixture fx;
    for (const QString &note : notes) {
        const qsizetype eq = note.indexOf(QLatin1Char('='));
        QByteArray bytes = note.mid(eq + 1).toUtf8();
        bytes.replace("\xc3\xbf", "\xff"); // U+00FF in a row stands for a raw 0xFF byte
        fx.add(note.left(eq), bytes);
    }
    FileManager fm(fx.root());
    QCOMPARE(describe(fm.search_content(query)), expected);
}

void TestFileManager::searchStopsAtFiftyHits()
{
    VaultFixture fx;
    for (int i = 0; i < 60; ++i)
        fx.add(QStringLiteral("n%1.md").arg(i), "tiene la palabra");
    fx.add(QStringLiteral("sin.md"), "nada");
    FileManager fm(fx.root());
    QCOMPARE(fm.search_content(QStringLiteral("PALABRA")).size(), 50);
}

void TestFileManager::searchEmptyQueryMatchesEveryNote()
{
    VaultFixture fx;
    fx.add(QStringLiteral("a.md"), QString(60, QLatin1Char('a')).toUtf8());
    fx.add(QStringLiteral("d/b.md"), "bb");
    FileManager fm(fx.root());
    QCOMPARE(describe(fm.search_content(QString())),
             QStringLiteral("a.md [a] ...") + QString(40, QLatin1Char('a'))
                 + QStringLiteral("...\nd/b.md [b] ...bb..."));
}

void TestFileManager::searchPassesOverUnreadableNote()
{
    VaultFixture fx;
    fx.add(QStringLiteral("bien.md"), "clave");
    QVERIFY(QFile::link(fx.path(QStringLiteral("no-existe")), fx.path(QStringLiteral("roto.md"))));
    FileManager fm(fx.root());

    CoutCapture out;
    QCOMPARE(describe(fm.search_content(QStringLiteral("clave"))), QStringLiteral("bien.md [bien] ...clave..."));
    QVERIFY2(out.text().startsWith(QStringLiteral("Error searching roto.md: ")), qPrintable(out.text()));
}

// clang-format off
void TestFileManager::resolveFilePath_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("reference"); // "@" stands for the vault root
    QTest::addColumn<QString>("expected");  // relative to the vault; empty: no value

    QTest::newRow("nominal: images before assets")
        << QStringList{"images/foto.png", "assets/foto.png", "x/foto.png"} << "foto.png" << "images/foto.png";
    QTest::newRow("nominal: folders in their order")
        << QStringList{"Adjuntos/doc.pdf", "adjuntos/doc.pdf"} << "doc.pdf" << "adjuntos/doc.pdf";
    QTest::newRow("nominal: root after the folders") << QStringList{"foto.png", "x/foto.png"} << "otra/foto.png"
                                                     << "foto.png";
    QTest::newRow("nominal: whole relative path first")
        << QStringList{"a/foto.png", "images/foto.png"} << "a/foto.png" << "a/foto.png";
    QTest::newRow("nominal: last component of a missing relative path")
        << QStringList{"images/foto.png"} << "otra/foto.png" << "images/foto.png";
    QTest::newRow("nominal: found by the walk") << QStringList{"viaje/fotos/foto.png"} << "foto.png"
                                                << "viaje/fotos/foto.png";
    QTest::newRow("nominal: absolute path that exists") << QStringList{"z/x.png"} << "@/z/x.png" << "z/x.png";
    QTest::newRow("nominal: missing absolute path falls back to its name")
        << QStringList{"viaje/x.png"} << "/no/existe/x.png" << "viaje/x.png";
    QTest::newRow("robustness: hidden folders are not walked") << QStringList{".oculto/foto.png"} << "foto.png"
                                                               << "";
    QTest::newRow("robustness: nothing found") << QStringList{"a.png"} << "b.png" << "";
}
// clang-format on

void TestFileManager::resolveFilePath()
{
    QFETCH(QStringList, files);
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    VaultFixture fx;
    for (const QString &file : files)
        fx.add(file, "x");
    FileManager fm(fx.root());
    reference.replace(QLatin1Char('@'), fx.root());

    const std::optional<QString> resolved = fm.resolve_file_path(reference);
    if (expected.isEmpty())
        QCOMPARE(resolved, std::nullopt);
    else
        QCOMPARE(resolved, std::optional<QString>(fx.path(expected)));
}

// clang-format off
void TestFileManager::confinement_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("robustness: climbing out") << "../fuera/nota.md";
    QTest::newRow("robustness: climbing out from inside") << "sub/../../fuera/nota.md";
    QTest::newRow("robustness: absolute path outside") << "@fuera/nota.md";
}
// clang-format on

void TestFileManager::confinement()
{
    QFETCH(QString, id);
    VaultFixture fx;
    fx.add(QStringLiteral("sub/dentro.md"), "dentro");
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera/nota.md")), "original");
    id.replace(QLatin1Char('@'), fx.outside());
    FileManager fm(fx.root());
    const QString victim = fx.outside(QStringLiteral("fuera/nota.md"));

    CoutCapture out;
    QVERIFY(!fm.save_note(id, QStringLiteral("pisado")));
    QVERIFY(!fm.create_note(id + QStringLiteral("/nueva"), true));
    QVERIFY(!fm.create_note(QStringLiteral("../otra")));
    QVERIFY_THROWS_EXCEPTION(VaultError, fm.delete_item(id));
    QVERIFY_THROWS_EXCEPTION(VaultError, fm.rename_item(id, QStringLiteral("otra")));
    QCOMPARE(fm.move_item(id, QStringLiteral("sub")), std::nullopt);
    QCOMPARE(fm.move_item(QStringLiteral("sub/dentro.md"), QFileInfo(id).path()), std::nullopt);

    QCOMPARE(VaultFixture::read_file(victim), QByteArray("original"));
    QCOMPARE(QDir(fx.outside()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList({QStringLiteral("fuera"), QStringLiteral("vault")}));
    QCOMPARE(QDir(fx.outside(QStringLiteral("fuera"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList(QStringLiteral("nota.md")));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("sub/dentro.md"))), QByteArray("dentro"));
    QVERIFY(out.text().contains(QStringLiteral("fuera de la bóveda")));

    // Reading is not confined: opening a file a note refers to is the job.
    QCOMPARE(fm.read_note(id), std::optional<QString>(QStringLiteral("original")));
}

void TestFileManager::deleteItem()
{
    VaultFixture fx;
    fx.add(QStringLiteral("n.md"), "n");
    fx.add(QStringLiteral("d/e/f.md"), "f");
    FileManager fm(fx.root());

    fm.delete_item(QStringLiteral("n.md"));
    fm.delete_item(QStringLiteral("d"));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("n.md"))));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("d"))));

    QVERIFY_THROWS_EXCEPTION(VaultError, fm.delete_item(QStringLiteral("falta.md")));
    for (const QString &root : {QString(), QStringLiteral("."), QStringLiteral("images/..")})
        QVERIFY_THROWS_EXCEPTION(VaultError, fm.delete_item(root));
    QVERIFY(QFileInfo(fm.images_path()).isDir());
}

void TestFileManager::deleteLinkKeepsTarget()
{
    VaultFixture fx;
    VaultFixture::write_file(fx.outside(QStringLiteral("real/dato.md")), "dato");
    fx.add(QStringLiteral("d/"));
    QVERIFY(QFile::link(fx.outside(QStringLiteral("real")), fx.path(QStringLiteral("enlace"))));
    QVERIFY(QFile::link(fx.outside(QStringLiteral("real")), fx.path(QStringLiteral("d/enlace"))));
    QVERIFY(QFile::link(fx.outside(QStringLiteral("real/dato.md")), fx.path(QStringLiteral("nota.md"))));
    FileManager fm(fx.root());

    fm.delete_item(QStringLiteral("enlace"));
    fm.delete_item(QStringLiteral("nota.md"));
    fm.delete_item(QStringLiteral("d")); // a folder holding a link to a folder
    QVERIFY(!QFileInfo(fx.path(QStringLiteral("enlace"))).isSymLink());
    QVERIFY(!QFileInfo(fx.path(QStringLiteral("nota.md"))).isSymLink());
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("d"))));
    QCOMPARE(VaultFixture::read_file(fx.outside(QStringLiteral("real/dato.md"))), QByteArray("dato"));
}

// clang-format off
void TestFileManager::failedSaveKeepsOldNote_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("robustness: small note (fits a write buffer)") << 200;
    QTest::newRow("robustness: large note") << 100000;
}
// clang-format on

void TestFileManager::failedSaveKeepsOldNote()
{
    QFETCH(int, size);
    VaultFixture fx;
    fx.add(QStringLiteral("nota.md"), "versión anterior");
    FileManager fm(fx.root());

    bool saved = true;
    bool limited = false;
    {
        CoutCapture out;
        FileSizeLimit limit(64);
        limited = limit.active();
        saved = fm.save_note(QStringLiteral("nota.md"), QString(size, QLatin1Char('x')));
    }
    QVERIFY(limited);
    QVERIFY(!saved);
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("nota.md"))), QByteArray("versión anterior"));
    QCOMPARE(QDir(fx.root()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("nota.md")));
}

void TestFileManager::saveIntoReadOnlyFolderFails()
{
    if (::geteuid() == 0)
        QSKIP("root ignores folder permissions");
    VaultFixture fx;
    fx.add(QStringLiteral("ro/nota.md"), "antes");
    FileManager fm(fx.root());
    QFile::setPermissions(fx.path(QStringLiteral("ro")), QFile::ReadOwner | QFile::ExeOwner);

    CoutCapture out;
    const bool saved = fm.save_note(QStringLiteral("ro/nota.md"), QStringLiteral("después"));
    QFile::setPermissions(fx.path(QStringLiteral("ro")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("ro/nota.md"))), QByteArray("antes"));
}

void TestFileManager::nonAsciiPathsUnderCLocale()
{
    std::setlocale(LC_ALL, "C");
    QVERIFY(ensure_utf8_locale());

    VaultFixture fx;
    FileManager fm(fx.outside(QStringLiteral("Bóveda ñ")));
    QVERIFY(fm.create_note(QStringLiteral("Año/Índice 😀")));
    QVERIFY(fm.save_note(QStringLiteral("Año/Índice 😀.md"), QStringLiteral("pingüino")));
    QCOMPARE(describe(fm.get_children(QStringLiteral("Año"))), QStringLiteral("Índice 😀"));
    QCOMPARE(fm.search_content(QStringLiteral("PINGÜINO")).value(0).path, QStringLiteral("Año/Índice 😀.md"));
    QCOMPARE(fm.rename_item(QStringLiteral("Año"), QStringLiteral("Época")), QStringLiteral("Época"));
    QCOMPARE(fm.resolve_file_path(QStringLiteral("Índice 😀.md")),
             std::optional<QString>(fm.root_path() + QStringLiteral("/Época/Índice 😀.md")));
}

// clang-format off
void TestFileManager::savingThroughLinks_data()
{
    QTest::addColumn<QStringList>("links"); // "name -> target", made in this order
    QTest::addColumn<QString>("saved"); // the note saved
    QTest::addColumn<QString>("written"); // the file that must hold the text, or "" for a refused save
    QTest::newRow("nominal: link to a note inside")
        << QStringList{"a.md -> real/a.md"} << "a.md" << "real/a.md";
    QTest::newRow("nominal: chain of links inside")
        << QStringList{"b.md -> a.md", "a.md -> real/c.md"} << "b.md" << "real/c.md";
    QTest::newRow("nominal: dangling link inside")
        << QStringList{"d.md -> real/nueva.md"} << "d.md" << "real/nueva.md";
    QTest::newRow("robustness: link to a file outside")
        << QStringList{"e.md -> ../fuera.md"} << "e.md" << "";
    QTest::newRow("robustness: chain leading outside")
        << QStringList{"f.md -> g.md", "g.md -> ../fuera.md"} << "f.md" << "";
    QTest::newRow("robustness: dangling link outside")
        << QStringList{"h.md -> ../nada/nueva.md"} << "h.md" << "";
    QTest::newRow("robustness: link loop")
        << QStringList{"i.md -> j.md", "j.md -> i.md"} << "i.md" << "";
}
// clang-format on

void TestFileManager::savingThroughLinks()
{
    QFETCH(QStringList, links);
    QFETCH(QString, saved);
    QFETCH(QString, written);
    VaultFixture fx;
    fx.add(QStringLiteral("real/a.md"), "a real");
    fx.add(QStringLiteral("real/c.md"), "c real");
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera.md")), "ajena");
    QDir().mkpath(fx.outside(QStringLiteral("nada")));
    for (const QString &link : std::as_const(links)) {
        const QStringList parts = link.split(QStringLiteral(" -> "));
        QVERIFY(QFile::link(parts.at(1), fx.path(parts.at(0))));
    }
    FileManager fm(fx.root());
    CoutCapture out;

    QCOMPARE(fm.save_note(saved, QStringLiteral("nuevo")), !written.isEmpty());
    if (!written.isEmpty())
        QCOMPARE(VaultFixture::read_file(fx.path(written)), QByteArray("nuevo"));
    // The links stay links; nothing outside the vault changed or appeared.
    for (const QString &link : std::as_const(links))
        QVERIFY(QFileInfo(fx.path(link.section(QStringLiteral(" -> "), 0, 0))).isSymLink());
    QCOMPARE(VaultFixture::read_file(fx.outside(QStringLiteral("fuera.md"))), QByteArray("ajena"));
    QVERIFY(!QFileInfo::exists(fx.outside(QStringLiteral("nada/nueva.md"))));
    if (written != QLatin1String("real/c.md"))
        QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("real/c.md"))), QByteArray("c real"));
}

void TestFileManager::readOnlyNoteIsRefused()
{
    VaultFixture fx;
    fx.add(QStringLiteral("solo lectura.md"), "no tocar");
    QVERIFY(QFile::setPermissions(fx.path(QStringLiteral("solo lectura.md")),
                                  QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    FileManager fm(fx.root());
    CoutCapture out;
    QString reason;
    QVERIFY(!fm.save_note(QStringLiteral("solo lectura.md"), QStringLiteral("cambiada"), &reason));
    QCOMPARE(reason, QStringLiteral("es de solo lectura"));
    QCOMPARE(VaultFixture::read_file(fx.path(QStringLiteral("solo lectura.md"))), QByteArray("no tocar"));
    QCOMPARE(QFileInfo(fx.path(QStringLiteral("solo lectura.md"))).permissions() & QFileDevice::WriteOwner,
             QFileDevice::Permissions());
}

void TestFileManager::firstNoteIsReadable()
{
    VaultFixture fx;
    QVERIFY(QFile::link(QStringLiteral("no-existe.md"), fx.path(QStringLiteral("a.md"))));
    fx.add(QStringLiteral("b.md"), "caf\xE9");
    fx.add(QStringLiteral("c.md/"));
    fx.add(QStringLiteral("d.md"), "legible");
    CoutCapture out;
    QCOMPARE(FileManager(fx.root()).find_first_note(), QStringLiteral("d.md"));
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
    QTest::newRow("robustness: climbs out from a folder") << "Carpeta/../../fuera.md" << false;
    QTest::newRow("robustness: empty") << "" << false;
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

void TestFileManager::leftoverTemporaries()
{
    VaultFixture fx;
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const auto add_aged = [&](const QString &relative, int age_seconds) {
        fx.add(relative, "x");
        QFile file(fx.path(relative));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(start.addSecs(-age_seconds), QFileDevice::FileModificationTime));
    };
    add_aged(QStringLiteral(".nodra-abcd1234"), 3600);
    add_aged(QStringLiteral("Carpeta/.nodra-efgh5678"), 60);
    add_aged(QStringLiteral("Carpeta/.nodra-joven"), -60); // a save under way
    add_aged(QStringLiteral("Carpeta/.otro-abcd1234"), 3600); // not ours
    add_aged(QStringLiteral("nodra-abcd1234.md"), 3600); // a note
    QVERIFY(QFile::link(fx.outside(QStringLiteral("fuera")), fx.path(QStringLiteral(".nodra-enlace"))));
    VaultFixture::write_file(fx.outside(QStringLiteral("fuera/.nodra-ajena")), "x");
    QVERIFY(QFile::link(fx.outside(QStringLiteral("fuera")), fx.path(QStringLiteral("enlace"))));

    CoutCapture out;
    QCOMPARE(LeftoverTemporaries::remove_below(fx.root(), start), 2);
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral(".nodra-abcd1234"))));
    QVERIFY(!QFileInfo::exists(fx.path(QStringLiteral("Carpeta/.nodra-efgh5678"))));
    for (const QString &kept : {QStringLiteral("Carpeta/.nodra-joven"), QStringLiteral("Carpeta/.otro-abcd1234"),
                                QStringLiteral("nodra-abcd1234.md")})
        QVERIFY2(QFileInfo::exists(fx.path(kept)), qPrintable(kept));
    QVERIFY(QFileInfo(fx.path(QStringLiteral(".nodra-enlace"))).isSymLink());
    QVERIFY(QFileInfo::exists(fx.outside(QStringLiteral("fuera/.nodra-ajena"))));
}

QTEST_GUILESS_MAIN(TestFileManager)
#include "test_file_manager.moc"
