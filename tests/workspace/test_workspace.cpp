#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/note_file_watch.h"
#include "storage/recovery_writer.h"
#include "workspace/note_document.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace {

using Outcome = NoteDocument::SaveOutcome;

// A workspace on a vault of its own, keeping its recovery copies in a
// folder of its own; documents over plain text documents, as a view would
// fill them.
struct Vault
{
    VaultFixture vault;
    CoutCapture out;
    QTemporaryDir data;
    std::shared_ptr<RecoveryWriter> writer = std::make_shared<RecoveryWriter>(RecoveryStore(data.path()));
    Workspace workspace{vault.root(), false, writer};
    std::vector<std::unique_ptr<QTextDocument>> texts;

    // Opens `note_id` as a view does: its text in, then the load finished.
    NoteDocument *open(const QString &note_id)
    {
        texts.push_back(std::make_unique<QTextDocument>());
        QTextDocument *text = texts.back().get();
        NoteDocument *document = workspace.open_document(note_id, text);
        document->begin_load();
        const NoteReadResult read = workspace.store().read_note_result(note_id);
        if (read.status == NoteReadResult::Status::Unreadable) {
            document->set_unreadable();
            return document;
        }
        text->setPlainText(read.text);
        text->setModified(false);
        document->finish_load(read.text);
        return document;
    }
    static void type(NoteDocument *document, const QString &typed) { QTextCursor(document->text()).insertText(typed); }
    QByteArray disk(const QString &note_id) const { return VaultFixture::read_file(vault.path(note_id)); }
    QStringList copies() const
    {
        writer->flush();
        QStringList found;
        for (const RecoveryStore::Entry &entry : writer->store().entries_for(vault.root()))
            found << entry.note_id;
        return found;
    }
};

} // namespace

// The open vault: one document per note, saving every edit or saying which
// could not be saved and why, following renames and deletions, and one
// writer of its configuration.
class TestWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveAllReportsWhatStaysUnsaved();
    void unreadableNoteHoldsNothingToSave();
    void rewrittenInAnotherEncoding();
    void deletedNotesLeaveNoRecoveryCopy();
    void lastNoteHasOneWriter();
};

void TestWorkspace::saveAllReportsWhatStaysUnsaved()
{
    Vault v;
    v.vault.add(QStringLiteral("a.md"), "uno");
    v.vault.add(QStringLiteral("Carpeta/b.md"), "dos");
    v.vault.add(QStringLiteral("c.md"), "tres");
    NoteDocument *a = v.open(QStringLiteral("a.md"));
    NoteDocument *b = v.open(QStringLiteral("Carpeta/b.md"));
    v.open(QStringLiteral("c.md")); // unchanged: never written
    QCOMPARE(v.workspace.document_for(QStringLiteral("Carpeta/b.md")), b);
    Vault::type(a, QStringLiteral("A "));
    Vault::type(b, QStringLiteral("B "));
    QVERIFY(QDir(v.vault.path(QStringLiteral("Carpeta"))).removeRecursively());
    const QByteArray c_before = v.disk(QStringLiteral("c.md"));

    const QList<Workspace::Unsaved> unsaved = v.workspace.save_all();
    QCOMPARE(unsaved.size(), 1);
    QCOMPARE(unsaved.first().note_id, QStringLiteral("Carpeta/b.md"));
    QCOMPARE(unsaved.first().title, QStringLiteral("b"));
    QVERIFY2(!unsaved.first().reason.isEmpty(), "the user is told why");
    QCOMPARE(v.disk(QStringLiteral("a.md")), QByteArray("A uno"));
    QCOMPARE(v.disk(QStringLiteral("c.md")), c_before);
    QVERIFY(b->is_modified());

    // The folder is back: the same call saves the rest.
    QVERIFY(QDir().mkpath(v.vault.path(QStringLiteral("Carpeta"))));
    QVERIFY(v.workspace.save_all().isEmpty());
    QCOMPARE(v.disk(QStringLiteral("Carpeta/b.md")), QByteArray("B dos"));

    // Leaving without the edits removes their recovery copy.
    Vault::type(b, QStringLiteral("C "));
    QTRY_COMPARE_WITH_TIMEOUT(v.copies(), QStringList{QStringLiteral("Carpeta/b.md")}, 5000);
    v.workspace.discard_edits();
    QCOMPARE(v.copies(), QStringList());
}

void TestWorkspace::unreadableNoteHoldsNothingToSave()
{
    Vault v;
    v.vault.add(QStringLiteral("latin.md"), "caf\xE9");
    NoteDocument *document = v.open(QStringLiteral("latin.md"));
    QCOMPARE(document->load_state(), NoteDocument::LoadState::Unreadable);
    // Whatever reaches the text document, nothing of it goes to the file,
    // and nothing keeps the user from closing or quitting.
    Vault::type(document, QStringLiteral("notice"));
    QVERIFY(!document->is_modified());
    QCOMPARE(document->save().outcome, Outcome::Unchanged);
    QVERIFY(v.workspace.save_all().isEmpty());
    QCOMPARE(v.disk(QStringLiteral("latin.md")), QByteArray("caf\xE9"));
}

void TestWorkspace::rewrittenInAnotherEncoding()
{
    Vault v;
    v.vault.add(QStringLiteral("n.md"), "texto");
    v.vault.add(QStringLiteral("m.md"), "otro");
    NoteDocument *edited = v.open(QStringLiteral("n.md"));
    NoteDocument *untouched = v.open(QStringLiteral("m.md"));
    QSignalSpy reload(untouched, &NoteDocument::reload_wanted);
    Vault::type(edited, QStringLiteral("mío "));

    // Another program writes both notes in Latin-1.
    v.vault.add(QStringLiteral("n.md"), "ajeno \xE9");
    v.vault.add(QStringLiteral("m.md"), "ajeno \xE9");
    QTRY_VERIFY_WITH_TIMEOUT(edited->changed_outside(), NoteFileWatch::settle_ms * 8);
    QTRY_COMPARE(reload.size(), 1); // without edits, the view reads it again

    // The edits stay; saving asks before writing over the other version.
    int asked = 0;
    edited->confirm_replace = [&] {
        ++asked;
        return false;
    };
    QCOMPARE(edited->save().outcome, Outcome::Refused);
    QCOMPARE(asked, 1);
    QCOMPARE(v.disk(QStringLiteral("n.md")), QByteArray("ajeno \xE9"));
    edited->confirm_replace = [&] { return true; };
    QCOMPARE(edited->save().outcome, Outcome::Saved);
    QCOMPARE(v.disk(QStringLiteral("n.md")), QByteArray("mío texto"));
}

void TestWorkspace::deletedNotesLeaveNoRecoveryCopy()
{
    Vault v;
    v.vault.add(QStringLiteral("Diario/lunes.md"), "lunes");
    v.vault.add(QStringLiteral("Diario/martes.md"), "martes");
    v.vault.add(QStringLiteral("otra.md"), "otra");
    NoteDocument *monday = v.open(QStringLiteral("Diario/lunes.md"));
    NoteDocument *other = v.open(QStringLiteral("otra.md"));
    Vault::type(monday, QStringLiteral("editado "));
    Vault::type(other, QStringLiteral("editada "));
    // A copy left by an earlier session for a note below the folder.
    QVERIFY(v.writer->store()
                .write(v.vault.root(), QStringLiteral("Diario/martes.md"), QStringLiteral("viejo"),
                       QDateTime::currentDateTimeUtc())
                .ok());
    QTRY_COMPARE_WITH_TIMEOUT(v.copies().size(), 3, 5000);
    QSignalSpy forgotten(&v.workspace, &Workspace::note_forgotten);

    QVERIFY(QDir(v.vault.path(QStringLiteral("Diario"))).removeRecursively());
    v.workspace.forget(QStringLiteral("Diario"));
    QCOMPARE(forgotten.size(), 1);
    QCOMPARE(v.workspace.document_for(QStringLiteral("Diario/lunes.md")), nullptr);
    QCOMPARE(v.copies(), QStringList{QStringLiteral("otra.md")});
    QCOMPARE(v.workspace.documents(), QList<NoteDocument *>{other});

    // Renamed, the open note's edits and their copy go to its new name at once.
    QVERIFY(QFile::rename(v.vault.path(QStringLiteral("otra.md")), v.vault.path(QStringLiteral("nueva.md"))));
    v.workspace.follow_rename(QStringLiteral("otra.md"), QStringLiteral("nueva.md"));
    QCOMPARE(other->note_id(), QStringLiteral("nueva.md"));
    QCOMPARE(v.copies(), QStringList{QStringLiteral("nueva.md")});

    // A folder moved: the copy of a note in it that is not open moves too.
    QVERIFY(v.writer->store()
                .write(v.vault.root(), QStringLiteral("Viejo/n.md"), QStringLiteral("copia"),
                       QDateTime::currentDateTimeUtc())
                .ok());
    v.workspace.follow_rename(QStringLiteral("Viejo"), QStringLiteral("Nuevo"));
    QStringList copies = v.copies();
    copies.sort();
    QCOMPARE(copies, (QStringList{QStringLiteral("Nuevo/n.md"), QStringLiteral("nueva.md")}));
    QVERIFY(v.workspace.save_all().isEmpty());
    QCOMPARE(v.disk(QStringLiteral("nueva.md")), QByteArray("editada otra"));
    QCOMPARE(v.copies(), QStringList{QStringLiteral("Nuevo/n.md")});
    QVERIFY(!QFileInfo::exists(v.vault.path(QStringLiteral("otra.md"))));
}

void TestWorkspace::lastNoteHasOneWriter()
{
    VaultFixture vault;
    CoutCapture out;
    {
        Workspace workspace(vault.root());
        workspace.remember_last_note(QStringLiteral("a.md"));
        workspace.config().set_window_state(QByteArray("geometria"), QByteArray("estado"));
        workspace.remember_last_note(QStringLiteral("b.md"));
        // Writing the window's state later must not bring back a.md.
        workspace.config().set_window_state(QByteArray("geometria"), QByteArray("estado"));
    }
    QCOMPARE(Workspace(vault.root()).last_note(), QStringLiteral("b.md"));
    QCOMPARE(ConfigManager(vault.root()).get(QStringLiteral("last_opened_note")), QStringLiteral("b.md"));

    // The file may name anything: what is not a note of this vault is no last note.
    for (const QString &outside : {QStringLiteral("/etc/hostname"), QStringLiteral("../fuera.md")}) {
        ConfigManager(vault.root()).save_config(QStringLiteral("last_opened_note"), outside);
        QCOMPARE(Workspace(vault.root()).last_note(), std::nullopt);
    }
}

QTEST_MAIN(TestWorkspace)
#include "test_workspace.moc"
