/*
 * Drives FileManager through create, rename, save, delete and attach with unusual names and checks
 * the disk byte for byte. The names cover dot names, NUL and line feed, names near the 255-byte
 * limit, and a name that is not UTF-8. Each case snapshots the tree above the vault before and
 * after the call. It renders the difference with changes() and printable() and compares it with an
 * expected string, so a refusal must leave an empty difference and a message. Further slots check
 * that FileNameCodec round-trips bytes and code points, that a pipe named like a note is not
 * opened, and that a picture write stopped by a size limit leaves nothing behind.
 */
#include "support/cout_capture.h"
#include "support/file_size_limit.h"
#include "support/vault_fixture.h"

#include "storage/file_manager.h"
#include "storage/file_name_codec.h"
#include "storage/utf8_locale.h"

#include <QtTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {

// Every entry under `root` by its path in bytes; a folder maps to "/", a file
// to its content. Read with std::filesystem, which keeps names that are not
// UTF-8 exactly as they are.
std::map<std::string, std::string> snapshot(const QString &root)
{
    std::map<std::string, std::string> entries;
    // Paths are built from the encoded bytes, so the map keys match the names as they are stored
    // on disk.
    const std::filesystem::path base(FileNameCodec::encode(root));
    for (const auto &entry : std::filesystem::recursive_directory_iterator(base)) {
        // Keys are relative to the snapshot root; taken above the vault they look like
        // "vault/A/nota.md", as the data rows expect.
        const std::string relative = entry.path().lexically_relative(base).native();
        if (entry.is_directory()) {
            // A folder's value is the marker "/", which changes() turns into a trailing slash.
            entries[relative] = "/";
        } else {
            std::ifstream file(entry.path(), std::ios::binary);
            // The whole file is read in binary, so changes() sees any change of content, including
            // to or from an empty file.
            entries[relative] = std::string(std::istreambuf_iterator<char>(file), {});
        }
    }
    return entries;
}

// A path for the expectations: bytes that are not printable ASCII as \xNN,
// and a run of more than 20 "a" as "a*N".
QString printable(const std::string &path)
{
    QString out;
    // Each pass advances i past a whole long run of 'a' or by one byte, so the loop always moves
    // forward.
    for (std::size_t i = 0; i < path.size();) {
        std::size_t run = 0;
        // Counts the run of 'a' starting at i; runs of 20 or fewer fall through and are printed
        // byte by byte.
        while (i + run < path.size() && path[i + run] == 'a')
            ++run;
        if (run > 20) {
            // For example, 250 consecutive 'a' become "a*250", the spelling the data rows use for
            // long names.
            out += QStringLiteral("a*%1").arg(run);
            i += run;
            continue;
        }
        const auto byte = static_cast<unsigned char>(path[i++]);
        // Bytes 0x20 to 0x7E print as themselves; any other byte becomes two lowercase hex digits,
        // e.g. 0xE9 as "\xe9", matching "caf\\xe9" in the rows.
        out += byte >= 0x20 && byte < 0x7F ? QString(QChar(byte))
                                           : QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// "+added", "-removed", "~changed", sorted and joined by spaces; a folder
// ends in "/". Empty when nothing changed.
QString changes(const std::map<std::string, std::string> &before, const std::map<std::string, std::string> &after)
{
    QStringList out;
    // A path only in after is an addition; a path in both with different content is a change,
    // which also catches a folder turned into a file.
    for (const auto &[path, content] : after) {
        const auto old = before.find(path);
        const QString shown = printable(path) + (content == "/" ? QStringLiteral("/") : QString());
        if (old == before.end())
            out << QLatin1Char('+') + shown;
        else if (old->second != content)
            out << QLatin1Char('~') + shown;
    }
    // A second pass finds paths only in before; a rename therefore shows as one '+' and one '-'.
    for (const auto &[path, content] : before) {
        if (!after.count(path))
            out << QLatin1Char('-') + printable(path) + (content == "/" ? QStringLiteral("/") : QString());
    }
    // Sorting removes any dependence on map order, and since '+' sorts before '-' a rename always
    // reads "+new -old".
    out.sort();
    return out.join(QLatin1Char(' '));
}

// decode gives a QString that encode maps back to these exact bytes, as fileNameCodecRoundTrip
// checks, so a test can ask for a name that is not UTF-8.
const QString latin1_name = FileNameCodec::decode("caf\xE9");

// The size keys give 250 or 253 'a', and "latin1" gives latin1_name. Any other key is taken
// literally, with <NUL> and <LF> replaced by a NUL and a line feed.
QString name_for(const QString &key)
{
    if (key == QLatin1String("a*250"))
        return QString(250, QLatin1Char('a'));
    if (key == QLatin1String("a*253"))
        return QString(253, QLatin1Char('a'));
    if (key == QLatin1String("latin1"))
        return latin1_name;
    QString name = key;
    // For example, " a<LF>" becomes a space, an 'a' and a line feed.
    return name.replace(QLatin1String("<NUL>"), QString(QChar(0))).replace(QLatin1String("<LF>"), QStringLiteral("\n"));
}

} // namespace

// What the store does with hostile and unusual names: refuses them or does
// exactly what was asked, and never touches another item.
class TestVaultNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void namesAndOperations_data();
    void namesAndOperations();
    void latin1NameKeepsItsFile();
    void fileNameCodecRoundTrip();
    void longestNameCanBeSaved();
    void pipeIsNeverRead();
    void failedPictureLeavesNoFile();
};

void TestVaultNames::initTestCase()
{
    // Runs once before the first case, so every case runs under a UTF-8 locale.
    ensure_utf8_locale();
}

// clang-format off
void TestVaultNames::namesAndOperations_data()
{
    QTest::addColumn<QString>("name");      // see name_for()
    QTest::addColumn<QString>("operation"); // create-note, create-folder, rename, save, delete, attach
    QTest::addColumn<QString>("expected");  // changes(); empty: refused, nothing changed

    // A null string is the expectation for each refusal, because changes() returns empty when
    // nothing on disk moved.
    const QString refused;
    // Each of these four names must be refused by all six operations, giving 24 rows.
    for (const char *name : {".", "..", "a<NUL>b", " a<LF>"}) {
        for (const char *operation : {"create-note", "create-folder", "rename", "save", "delete", "attach"})
            QTest::addRow("robustness: %s %s", operation, name) << name << operation << refused;
    }
    // A leading dot is refused for creating, renaming and attaching, but save writes a note under
    // exactly that name.
    QTest::newRow("robustness: create-note .x") << ".x" << "create-note" << refused;
    QTest::newRow("robustness: create-folder .x") << ".x" << "create-folder" << refused;
    QTest::newRow("robustness: rename .x") << ".x" << "rename" << refused;
    QTest::newRow("robustness: attach .x") << ".x" << "attach" << refused;
    QTest::newRow("nominal: save .x writes that note") << ".x" << "save" << "+vault/A/.x";
    QTest::newRow("robustness: delete .x (nothing there)") << ".x" << "delete" << refused;

    // 250 bytes plus ".md" stays within 255, so notes and renames succeed; the save and attach
    // rows show that no ".md" is added there.
    QTest::newRow("nominal: create-note 250 bytes") << "a*250" << "create-note" << "+vault/A/a*250.md";
    QTest::newRow("nominal: create-folder 250 bytes") << "a*250" << "create-folder" << "+vault/A/a*250/";
    QTest::newRow("nominal: rename 250 bytes") << "a*250" << "rename" << "+vault/A/a*250.md -vault/A/nota.md";
    QTest::newRow("nominal: save 250 bytes") << "a*250" << "save" << "+vault/A/a*250";
    QTest::newRow("nominal: attach 250 bytes") << "a*250" << "attach" << "+vault/images/a*250";
    // 253 plus ".md" is 256 bytes, one too many, so notes and renames are refused while a folder,
    // which gets no suffix, is created.
    QTest::newRow("robustness: create-note 253 bytes (256 with .md)") << "a*253" << "create-note" << refused;
    QTest::newRow("robustness: rename 253 bytes (256 with .md)") << "a*253" << "rename" << refused;
    QTest::newRow("nominal: create-folder 253 bytes") << "a*253" << "create-folder" << "+vault/A/a*253/";

    // The expectations spell the raw byte through printable(), so these rows check that the name
    // reaches disk byte for byte.
    QTest::newRow("nominal: create-note Latin-1") << "latin1" << "create-note" << "+vault/A/caf\\xe9.md";
    QTest::newRow("nominal: create-folder Latin-1") << "latin1" << "create-folder" << "+vault/A/caf\\xe9/";
    QTest::newRow("nominal: rename Latin-1") << "latin1" << "rename" << "+vault/A/caf\\xe9.md -vault/A/nota.md";
    QTest::newRow("nominal: save Latin-1") << "latin1" << "save" << "+vault/A/caf\\xe9";
    QTest::newRow("nominal: attach Latin-1") << "latin1" << "attach" << "+vault/images/caf\\xe9";
}
// clang-format on

void TestVaultNames::namesAndOperations()
{
    QFETCH(QString, name);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    // Each row gets a fresh vault with one note under A and one under another folder, so any stray
    // change is visible.
    VaultFixture fx;
    fx.add(QStringLiteral("A/nota.md"), "nota");
    fx.add(QStringLiteral("Proyectos/dato.md"), "dato");
    FileManager fm(fx.root());
    const QString given = name_for(name);
    // Most operations take this id under A; rename receives only the new name and attach only the
    // picture name.
    const QString id = QStringLiteral("A/") + given;
    // The snapshot is taken one level above the root, so a write that escapes the vault, say
    // through "..", also shows up.
    const auto before = snapshot(fx.outside());

    CoutCapture out;
    QString message;
    // Keeps the failure message of whichever Result comes back and reduces it to a bool, so each
    // branch stays one line.
    const auto done_by = [&message](const auto &result) {
        if (!result)
            message = result.message();
        return result.ok();
    };
    bool done = false;
    if (operation == QLatin1String("create-note"))
        done = done_by(fm.create_note(id));
    else if (operation == QLatin1String("create-folder"))
        done = done_by(fm.create_note(id, true));
    else if (operation == QLatin1String("rename"))
        done = done_by(fm.rename_item(QStringLiteral("A/nota.md"), given));
    else if (operation == QLatin1String("save"))
        done = done_by(fm.save_note(id, QStringLiteral("texto")));
    else if (operation == QLatin1String("attach"))
        done = done_by(fm.save_image("png", given));
    else
        done = done_by(fm.delete_item(id));

    // The disk is compared first, so a wrong result is reported with its paths before the bare
    // success flag.
    QCOMPARE(changes(before, snapshot(fx.outside())), expected);
    // A row expects success exactly when it expects some change on disk.
    QCOMPARE(done, !expected.isEmpty());
    // A refusal says why.
    QCOMPARE(message.isEmpty(), done);
}

void TestVaultNames::latin1NameKeepsItsFile()
{
    VaultFixture fx;
    // The note is written with std::ofstream under raw bytes, outside FileManager, so the store
    // meets a name it did not create.
    const std::string folder = FileNameCodec::encode(fx.root());
    std::ofstream(folder + "/caf\xE9.md", std::ios::binary) << "antes";
    FileManager fm(fx.root());

    const QList<ChildRecord> children = fm.get_children();
    QCOMPARE(children.size(), 2); // images/ and the note
    // Index 1 is the note; index 0 is images/, as the count check above implies.
    const QString id = children.at(1).id;
    // The id must encode back to the exact bytes on disk, or read, save and delete would aim at
    // another name.
    QCOMPARE(FileNameCodec::encode(id), std::string("caf\xE9.md"));
    QCOMPARE(fm.read_note(id), std::optional<QString>(QStringLiteral("antes")));
    QVERIFY(fm.file_exists(id));

    // Saving writes the same file, never a second one beside it.
    QVERIFY(fm.save_note(id, QStringLiteral("después")));
    // Exactly two entries, images/ and the note, show that no second file with a converted name
    // appeared.
    const auto entries = snapshot(fx.root());
    QCOMPARE(entries.size(), std::size_t(2));
    QCOMPARE(entries.at("caf\xE9.md"), std::string("después"));

    // Renaming to the UTF-8 spelling gives a new id, with ".md" added by rename_item.
    const Result<QString> renamed = fm.rename_item(id, QStringLiteral("café"));
    QVERIFY(renamed);
    QCOMPARE(renamed.value(), QStringLiteral("café.md"));
    QVERIFY(fm.delete_item(renamed.value()));
    // Only images/ is left once the renamed note is deleted.
    QCOMPARE(snapshot(fx.root()).size(), std::size_t(1));
}

void TestVaultNames::fileNameCodecRoundTrip()
{
    // Every byte string of one or two bytes comes back unchanged, valid
    // UTF-8 or not (no NUL: a file name cannot hold one).
    for (int first = 1; first < 256; ++first) {
        // second == 0 stands for a one-byte string, so the loops cover 255 one-byte and 65025
        // two-byte strings.
        for (int second = 0; second < 256; ++second) {
            std::string bytes(1, char(first));
            if (second)
                bytes += char(second);
            const std::string back = FileNameCodec::encode(FileNameCodec::decode(bytes));
            if (back != bytes)
                QFAIL(qPrintable(QStringLiteral("bytes %1 %2 changed").arg(first).arg(second)));
        }
    }
    // Every code point of valid text comes back unchanged.
    for (char32_t code = 1; code <= 0x10FFFF; ++code) {
        // Surrogates are skipped because they are not code points that UTF-8 text can hold.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const QString text = QString::fromUcs4(&code, 1);
        const std::string bytes = FileNameCodec::encode(text);
        // Valid text must encode to its plain UTF-8 bytes, not to some escaped form, and decode
        // back unchanged.
        if (bytes != text.toUtf8().toStdString() || FileNameCodec::decode(bytes) != text)
            QFAIL(qPrintable(QStringLiteral("U+%1 changed").arg(uint(code), 4, 16, QLatin1Char('0'))));
    }
    // A longer string must also come back byte for byte, not just the one- and two-byte pieces.
    QCOMPARE(FileNameCodec::encode(FileNameCodec::decode("ca\xC3\xA9 \xFF\xC3 \xF0\x9F\x98\x80")),
             std::string("ca\xC3\xA9 \xFF\xC3 \xF0\x9F\x98\x80"));
}

void TestVaultNames::longestNameCanBeSaved()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    const QString title(252, QLatin1Char('n')); // 255 bytes with ".md"
    const Result<QString> id = fm.create_note(title);
    QVERIFY(id);
    // Two saves in a row: each must replace the content and read back exactly.
    for (const QString &text : {QStringLiteral("uno"), QStringLiteral("dos")}) {
        QVERIFY(fm.save_note(id.value(), text));
        QCOMPARE(fm.read_note(id.value()), std::optional<QString>(text));
    }
    QCOMPARE(QDir(fx.root()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

void TestVaultNames::pipeIsNeverRead()
{
    VaultFixture fx;
    fx.add(QStringLiteral("nota.md"), "pipa de la paz");
    // A FIFO named like a note; mkfifo returns 0 on success.
    QCOMPARE(::mkfifo(FileNameCodec::encode(fx.path(QStringLiteral("x.md"))).c_str(), 0600), 0);
    FileManager fm(fx.root());

    CoutCapture out;
    // Opening the pipe for reading would block until a writer came.
    QCOMPARE(fm.search_content(QStringLiteral("pipa")).size(), 1);
    // Reading the pipe directly is reported as Unreadable instead of blocking.
    QCOMPARE(fm.read_note_result(QStringLiteral("x.md")).status, NoteReadResult::Status::Unreadable);
}

void TestVaultNames::failedPictureLeavesNoFile()
{
    VaultFixture fx;
    FileManager fm(fx.root());
    // optional lets the Result outlive the block that holds the capture and the limit.
    std::optional<Result<QString>> saved;
    {
        CoutCapture out;
        // Writes by this process are capped at 64 bytes while this block lasts, far below the
        // 4096-byte picture.
        FileSizeLimit limit(64);
        // If the cap could not be set, the test stops instead of passing for the wrong reason.
        QVERIFY(limit.active());
        saved.emplace(fm.save_image(QByteArray(4096, 'x'), QStringLiteral("foto.png")));
    }
    QVERIFY(!saved->ok());
    QCOMPARE(saved->kind(), Failure::Kind::Failed);
    QCOMPARE(saved->message(), QStringLiteral("escritura incompleta (¿disco lleno?): El archivo es demasiado grande"));
    // The images folder must be empty, hidden entries included, so no partial or temporary file is
    // left.
    QCOMPARE(QDir(fm.images_path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestVaultNames)
#include "test_vault_names.moc"
