#include "editor/note_editor.h"
#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "storage/note_file_watch.h"
#include "storage/recovery_writer.h"
#include "tabs/editor_area.h"
#include "tabs/tabbed_editor_area.h"
#include "tabs/title_editor.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/vault_fixture.h"

#include <QSignalSpy>

#include <QTextBlock>
#include <QtTest>
#include <algorithm>

namespace {

using Outcome = EditorArea::SaveOutcome;

// A pane on a vault of its own, with the console kept quiet.
struct Pane
{
    explicit Pane(std::shared_ptr<RecoveryWriter> writer = nullptr)
        : recoveries(std::move(writer))
    {
        // Asked as the tabs ask for their panes.
        area.confirm_replace
            = [this](const QString &title) { return TabbedEditorArea::ask_replace_outside_change(&area, title); };
    }

    VaultFixture vault;
    CoutCapture out;
    std::shared_ptr<RecoveryWriter> recoveries;
    Workspace workspace{vault.root(), false, recoveries};
    EditorArea area{workspace};

    NoteEditor *editor() const { return area.text_editor(); }
    QByteArray disk(const QString &note_id) const { return VaultFixture::read_file(vault.path(note_id)); }

    // Loads and waits for the pane to report the note loaded.
    bool load(const QString &note_id, const QString &title = QString())
    {
        QSignalSpy loaded(&area, &EditorArea::note_loaded);
        area.load_note(note_id, false, title.isEmpty() ? note_id.section(QLatin1Char('/'), -1) : title);
        return loaded.wait(5000) && loaded.size() == 1;
    }

    void type(const QString &text) const { editor()->textCursor().insertText(text); }
};

QString lines_of(int count, int width)
{
    QString text;
    while (text.size() < count)
        text += QString(width - 1, QLatin1Char('a')) + QLatin1Char('\n');
    return text.left(count);
}

} // namespace

// The pane that loads a note in steps, shows folders, and writes a note back
// only when the user changed it and only over what it read.
class TestEditorArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chunkedLoad();
    void specialNotes_data();
    void specialNotes();
    void newerLoadWins();
    void folderPage();
    void titleAndFocus();
    void savesOnlyEdits();
    void saveDuringLoad();
    void loadDeferral();
    void changedOutside();
    void deletedOutside();
    void followsRename();
    void attachFile();
    void keepsRecoveryCopy();
};

void TestEditorArea::chunkedLoad()
{
    Pane p;
    const QString text = lines_of(25000, 50);
    p.vault.add(QStringLiteral("largo.md"), text.toUtf8());
    QList<int> sizes; // the note's length at every change while it loads
    const QMetaObject::Connection watching = connect(p.editor()->document(), &QTextDocument::contentsChanged, this,
                                                     [&] { sizes << p.editor()->document()->characterCount() - 1; });
    QSignalSpy status(&p.area, &EditorArea::status_message);

    p.area.load_note(QStringLiteral("largo.md"), false, QStringLiteral("largo.md"));
    QVERIFY(p.editor()->toPlainText().contains(QStringLiteral("Cargando...")));
    QVERIFY(p.area.is_loading());
    QSignalSpy loaded(&p.area, &EditorArea::note_loaded);
    QVERIFY(loaded.wait());
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
    disconnect(watching);

    sizes.removeAll(0);
    sizes.removeAll(int(QStringLiteral("Cargando...").size()));
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end()); // highlighting repeats a size
    // In steps: the first about a screen, each ending where a line ends.
    QVERIFY2(sizes.size() > 2, qPrintable(QString::number(sizes.size())));
    QVERIFY(sizes.first() <= LoadSlices::first_piece_chars + 50);
    QVERIFY(std::is_sorted(sizes.begin(), sizes.end()));
    QCOMPARE(sizes.last(), 25000);
    sizes.removeLast();
    for (const int size : std::as_const(sizes))
        QCOMPARE(text.at(size), QLatin1Char('\n'));
    QCOMPARE(p.editor()->toPlainText(), text);
    QCOMPARE(p.editor()->to_markdown(), text);
    QVERIFY(!p.area.is_loading());
    QVERIFY(!p.editor()->document()->isModified());
    QVERIFY(!p.editor()->document()->isUndoAvailable());
    QCOMPARE(status.last(), (QVariantList{QStringLiteral("Nota cargada (completa)."), 2000}));
    QCOMPARE(ConfigManager(p.vault.root()).get(QStringLiteral("last_opened_note")), QStringLiteral("largo.md"));
}

// clang-format off
void TestEditorArea::specialNotes_data()
{
    QTest::addColumn<QByteArray>("bytes");     // "<none>": no file
    QTest::addColumn<QString>("shown");        // the editor's text once loaded
    QTest::addColumn<bool>("read_only");
    QTest::newRow("nominal: empty note") << QByteArray("") << "" << false;
    QTest::newRow("nominal: object replacement characters removed")
        << QByteArray("a\xEF\xBF\xBC" "b") << "ab" << false;
    QTest::newRow("robustness: missing file loads empty") << QByteArray("<none>") << "" << false;
    QTest::newRow("robustness: not UTF-8 is shown read-only")
        << QByteArray("caf\xE9") << "No se pudo leer esta nota" << true;
}
// clang-format on

void TestEditorArea::specialNotes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, read_only);
    Pane p;
    if (bytes != "<none>")
        p.vault.add(QStringLiteral("n.md"), bytes);
    QVERIFY(p.load(QStringLiteral("n.md")));
    QVERIFY(p.editor()->toPlainText().startsWith(shown));
    QCOMPARE(p.editor()->isReadOnly(), read_only);

    // The unreadable note is never written, and holds nothing to save
    // that could keep its tab open or the program from quitting.
    p.type(QStringLiteral("x"));
    QCOMPARE(p.area.has_unsaved_changes(), !read_only);
    QCOMPARE(p.area.save(), read_only ? Outcome::Unchanged : Outcome::Saved);
    if (read_only)
        QCOMPARE(p.disk(QStringLiteral("n.md")), bytes);
    else
        QCOMPARE(QString::fromUtf8(p.disk(QStringLiteral("n.md"))), QStringLiteral("x") + shown);
}

void TestEditorArea::newerLoadWins()
{
    Pane p;
    p.vault.add(QStringLiteral("a.md"), "primera");
    p.vault.add(QStringLiteral("b.md"), "segunda");
    QSignalSpy loaded(&p.area, &EditorArea::note_loaded);
    p.area.load_note(QStringLiteral("a.md"), false, QStringLiteral("a.md"));
    p.area.load_note(QStringLiteral("b.md"), false, QStringLiteral("b.md"));
    QVERIFY(loaded.wait());
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("segunda"));
    QCOMPARE(p.area.current_note_id(), QStringLiteral("b.md"));

    // A clear during the deferral stops the load as well.
    p.area.load_note(QStringLiteral("a.md"), false, QStringLiteral("a.md"));
    p.area.clear();
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(p.editor()->toPlainText(), QString());
    QVERIFY(!p.area.current_note_id());
}

void TestEditorArea::folderPage()
{
    Pane p;
    p.vault.add(QStringLiteral("a.md"), "texto");
    p.area.load_note(QStringLiteral("Proyectos"), true, QStringLiteral("Proyectos"));
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("Carpeta: Proyectos\nEsta es una carpeta."));
    QVERIFY(p.editor()->isReadOnly());
    QCOMPARE(p.area.title_edit()->toPlainText(), QStringLiteral("Proyectos"));
    QCOMPARE(p.area.save_current_note(), std::nullopt);
    QCOMPARE(p.area.save(), Outcome::NoNote);

    // A note after the folder page, or after read mode, is editable again.
    QVERIFY(p.load(QStringLiteral("a.md")));
    QVERIFY(!p.editor()->isReadOnly());
    p.editor()->setReadOnly(true);
    QVERIFY(p.load(QStringLiteral("a.md")));
    QVERIFY(!p.editor()->isReadOnly());
}

void TestEditorArea::titleAndFocus()
{
    Pane p;
    p.vault.add(QStringLiteral("Notes.md"), "x");
    p.vault.add(QStringLiteral("README"), "y");
    QVERIFY(p.load(QStringLiteral("Notes.md")));
    QCOMPARE(p.area.title_edit()->toPlainText(), QStringLiteral("Notes"));
    QVERIFY(p.area.title_edit()->isReadOnly());
    QVERIFY(p.load(QStringLiteral("README")));
    QCOMPARE(p.area.title_edit()->toPlainText(), QStringLiteral("README"));

    p.area.resize(1000, 600);
    p.area.show();
    QVERIFY(QTest::qWaitForWindowActive(&p.area));
    p.area.title_edit()->setFocus();
    QTest::keyClick(p.area.title_edit(), Qt::Key_Return);
    QTRY_VERIFY(p.editor()->hasFocus());
    QCOMPARE(p.area.title_edit()->toPlainText(), QStringLiteral("README")); // no line break typed
    // The title lines up with the editor's 800-pixel column.
    QCOMPARE(TitleEditor::side_margin(1000), 100);
    QCOMPARE(TitleEditor::side_margin(700), 30);
}

void TestEditorArea::savesOnlyEdits()
{
    Pane p;
    const QByteArray crlf("uno\r\ndos\r\n");
    p.vault.add(QStringLiteral("w.md"), crlf);
    QVERIFY(p.load(QStringLiteral("w.md")));
    // Viewing, theme and zoom changes are no edits: the file keeps its line ends.
    p.area.switch_theme(QStringLiteral("Light"));
    p.editor()->textZoomIn();
    QCOMPARE(p.area.save(), Outcome::Unchanged);
    QCOMPARE(p.disk(QStringLiteral("w.md")), crlf);

    p.type(QStringLiteral("cero\n"));
    QVERIFY(p.area.has_unsaved_changes());
    QSignalSpy status(&p.area, &EditorArea::status_message);
    QCOMPARE(p.area.save_current_note(), QStringLiteral("w"));
    QCOMPARE(p.disk(QStringLiteral("w.md")), QByteArray("cero\nuno\ndos\n"));
    QCOMPARE(status.last(), (QVariantList{QStringLiteral("Guardado."), 2000}));
    QVERIFY(!p.area.has_unsaved_changes());

    // A failed write says so, and the edits stay marked as unsaved.
    p.type(QStringLiteral("más "));
    QDir(p.vault.root()).removeRecursively();
    QCOMPARE(p.area.save(), Outcome::Failed);
    QCOMPARE(status.last(), (QVariantList{QStringLiteral("Error al guardar."), 2000}));
    QVERIFY(p.area.has_unsaved_changes());

    // A note kept read-only is refused, and the user is told why.
    QVERIFY(QDir().mkpath(p.vault.root()));
    p.vault.add(QStringLiteral("fija.md"), "fija");
    QVERIFY(QFile::setPermissions(p.vault.path(QStringLiteral("fija.md")), QFileDevice::ReadOwner));
    QVERIFY(p.load(QStringLiteral("fija.md")));
    p.type(QStringLiteral("no "));
    QCOMPARE(p.area.save(), Outcome::Failed);
    QVERIFY(status.last().first().toString().contains(QStringLiteral("solo lectura")));
    QCOMPARE(p.disk(QStringLiteral("fija.md")), QByteArray("fija"));
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("no fija"));
    QVERIFY(p.area.has_unsaved_changes());
}

void TestEditorArea::saveDuringLoad()
{
    Pane p;
    const QString text = lines_of(95000, 60);
    p.vault.add(QStringLiteral("largo.md"), text.toUtf8());
    QSignalSpy loaded(&p.area, &EditorArea::note_loaded);

    // Without edits, nothing is written while the note is partly shown.
    p.area.load_note(QStringLiteral("largo.md"), false, QStringLiteral("largo"));
    QCOMPARE(p.area.save(), Outcome::Unchanged);
    // One pass of the event loop at a time, until part of the note is in.
    QElapsedTimer waited;
    waited.start();
    while (p.editor()->document()->characterCount() < 5000 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QVERIFY(p.area.is_loading());
    QCOMPARE(p.area.save(), Outcome::Unchanged);
    QCOMPARE(p.disk(QStringLiteral("largo.md")), text.toUtf8());

    // An edit made while it loads is saved with the whole note around it.
    p.type(QStringLiteral("nuevo "));
    QCOMPARE(p.area.save(), Outcome::Saved);
    QVERIFY(!p.area.is_loading());
    QCOMPARE(QString::fromUtf8(p.disk(QStringLiteral("largo.md"))), QStringLiteral("nuevo ") + text);
    QTest::qWait(50);
    QCOMPARE(loaded.size(), 1);
}

void TestEditorArea::changedOutside()
{
    Pane p;
    p.vault.add(QStringLiteral("c.md"), "original");
    QVERIFY(p.load(QStringLiteral("c.md")));

    // Without edits, the tab reads the new text and says so.
    QSignalSpy status(&p.area, &EditorArea::status_message);
    p.vault.add(QStringLiteral("c.md"), "desde fuera");
    QTRY_COMPARE(p.editor()->toPlainText(), QStringLiteral("desde fuera"));
    QTRY_VERIFY(!status.isEmpty() && status.last().first().toString().contains(QStringLiteral("cambió fuera")));

    // With edits, the user's text stays; saving asks, and "Cancelar" keeps the outside text.
    p.type(QStringLiteral("mío "));
    p.vault.add(QStringLiteral("c.md"), "otra vez desde fuera");
    QTRY_VERIFY(status.last().first().toString().contains(QStringLiteral("Al guardar se preguntará")));
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("mío desde fuera"));
    {
        DialogAnswers dialogs({press(QStringLiteral("Cancelar"))});
        QCOMPARE(p.area.save(), Outcome::Refused);
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambios externos"));
    }
    QCOMPARE(p.disk(QStringLiteral("c.md")), QByteArray("otra vez desde fuera"));
    QVERIFY(p.area.has_unsaved_changes());
    {
        DialogAnswers dialogs({press(QStringLiteral("Reemplazar"))});
        QCOMPARE(p.area.save(), Outcome::Saved);
    }
    QCOMPARE(p.disk(QStringLiteral("c.md")), QByteArray("mío desde fuera"));

    // Our own save is no outside change: no question next time.
    p.type(QStringLiteral("y "));
    QTest::qWait(NoteFileWatch::settle_ms * 2);
    DialogAnswers none;
    QCOMPARE(p.area.save(), Outcome::Saved);
    QVERIFY(none.seen.isEmpty());
}

void TestEditorArea::deletedOutside()
{
    Pane p;
    p.vault.add(QStringLiteral("d.md"), "contenido");
    QVERIFY(p.load(QStringLiteral("d.md")));
    {
        DialogAnswers dialogs({press(QStringLiteral("Guardar"))});
        QFile::remove(p.vault.path(QStringLiteral("d.md")));
        QTRY_COMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen.first().title, QStringLiteral("Nota eliminada"));
    }
    QTRY_COMPARE(p.disk(QStringLiteral("d.md")), QByteArray("contenido"));

    // Declined, the text stays in the tab and nothing comes back by itself.
    DialogAnswers dialogs({press(QStringLiteral("No guardar"))});
    QFile::remove(p.vault.path(QStringLiteral("d.md")));
    QTRY_COMPARE(dialogs.seen.size(), 1);
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("contenido"));
    QCOMPARE(p.area.save(), Outcome::Unchanged);
    QVERIFY(!QFileInfo::exists(p.vault.path(QStringLiteral("d.md"))));
}

void TestEditorArea::loadDeferral()
{
    // A save asked before the note is read writes nothing over a note that
    // turns out unreadable, whatever reached the editor meanwhile.
    Pane p;
    p.vault.add(QStringLiteral("latin.md"), "caf\xE9");
    QSignalSpy loaded(&p.area, &EditorArea::note_loaded);
    p.area.load_note(QStringLiteral("latin.md"), false, QStringLiteral("latin.md"));
    p.type(QStringLiteral("x"));
    QCOMPARE(p.area.save(), Outcome::Unchanged);
    QCOMPARE(p.disk(QStringLiteral("latin.md")), QByteArray("caf\xE9"));
    QTRY_VERIFY(!loaded.isEmpty());
    QCOMPARE(p.disk(QStringLiteral("latin.md")), QByteArray("caf\xE9"));

    // Renamed before it is read: the note under its new name is shown.
    p.vault.add(QStringLiteral("n.md"), "texto");
    loaded.clear();
    p.area.load_note(QStringLiteral("n.md"), false, QStringLiteral("n.md"));
    QVERIFY(QFile::rename(p.vault.path(QStringLiteral("n.md")), p.vault.path(QStringLiteral("m.md"))));
    p.workspace.follow_rename(QStringLiteral("n.md"), QStringLiteral("m.md"));
    QVERIFY(loaded.wait());
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("texto"));
    QCOMPARE(p.area.current_note_id(), QStringLiteral("m.md"));
    QVERIFY(!p.area.is_loading());

    // A key while the note is being read: the note is read at once and the
    // key lands in it; the worker's answer, later, changes nothing.
    p.vault.add(QStringLiteral("leyendo.md"), "contenido");
    loaded.clear();
    p.area.load_note(QStringLiteral("leyendo.md"), false, QStringLiteral("leyendo.md"));
    QCoreApplication::processEvents(); // the read starts
    QTest::keyClicks(p.editor(), QStringLiteral("x"));
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("xcontenido"));
    QCOMPARE(loaded.size(), 1);
    QTest::qWait(100);
    QCOMPARE(p.editor()->toPlainText(), QStringLiteral("xcontenido"));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(p.area.save(), Outcome::Saved);
    QCOMPARE(p.disk(QStringLiteral("leyendo.md")), QByteArray("xcontenido"));
}

void TestEditorArea::followsRename()
{
    Pane p;
    p.vault.add(QStringLiteral("Viejo/n.md"), "texto");
    QVERIFY(p.load(QStringLiteral("Viejo/n.md")));
    p.type(QStringLiteral("más "));
    QVERIFY(QDir(p.vault.root()).rename(QStringLiteral("Viejo"), QStringLiteral("Nuevo")));
    p.workspace.follow_rename(QStringLiteral("Viejo"), QStringLiteral("Nuevo"));
    QCOMPARE(p.area.save(), Outcome::Saved);
    QCOMPARE(p.disk(QStringLiteral("Nuevo/n.md")), QByteArray("más texto"));
    QVERIFY(!QFileInfo::exists(p.vault.path(QStringLiteral("Viejo"))));
    QCOMPARE(p.editor()->note_path(), QStringLiteral("Nuevo/n.md"));
}

void TestEditorArea::attachFile()
{
    Pane p;
    p.vault.add(QStringLiteral("n.md"), "");
    p.vault.add(QStringLiteral("images/informe final.pdf"), "viejo");
    VaultFixture::write_file(p.vault.outside(QStringLiteral("informe final.pdf")), "nuevo");
    p.area.choose_attachment = [&](QWidget *) { return p.vault.outside(QStringLiteral("informe final.pdf")); };
    {
        // No note: the user is told to choose one.
        DialogAnswers dialogs({press(QStringLiteral("Cerrar"))});
        p.area.attach_file();
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(dialogs.seen.first().title, QStringLiteral("Sin Selección"));
    }
    QVERIFY(p.load(QStringLiteral("n.md")));
    {
        // Read mode: the note is not changed, the user is told.
        p.editor()->setReadOnly(true);
        DialogAnswers dialogs({press(QStringLiteral("Cerrar"))});
        p.area.attach_file();
        QCOMPARE(dialogs.seen.size(), 1);
        QCOMPARE(p.editor()->toPlainText(), QString());
        p.editor()->setReadOnly(false);
    }
    p.area.attach_file();
    const QString link = p.editor()->toPlainText();
    QVERIFY2(link.startsWith(QStringLiteral("[informe final.pdf](images/informe final")), qPrintable(link));
    const QString target = link.section(QLatin1Char('('), 1).chopped(1);
    QVERIFY(target != QStringLiteral("images/informe final.pdf"));
    QCOMPARE(p.disk(target), QByteArray("nuevo"));
    QCOMPARE(p.disk(QStringLiteral("images/informe final.pdf")), QByteArray("viejo"));
}

QTEST_MAIN(TestEditorArea)
#include "test_editor_area.moc"

void TestEditorArea::keepsRecoveryCopy()
{
    // Unsaved edits reach a recovery copy once typing pauses; saving, or
    // undoing back to the file, removes it; a rename moves it to the new id.
    QTemporaryDir data;
    const auto writer = std::make_shared<RecoveryWriter>(RecoveryStore(data.path()));
    Pane p(writer);
    p.vault.add(QStringLiteral("n.md"), "texto");
    QVERIFY(p.load(QStringLiteral("n.md")));
    const auto copies = [&] {
        writer->flush();
        QStringList found;
        for (const RecoveryStore::Entry &entry : writer->store().entries_for(p.vault.root()))
            found << entry.note_id + u'=' + entry.text;
        return found.join(u'|');
    };

    p.type(QStringLiteral("más "));
    QCOMPARE(copies(), QString()); // typing has not paused yet
    QTRY_COMPARE_WITH_TIMEOUT(copies(), QStringLiteral("n.md=más texto"), 5000);
    p.type(QStringLiteral("y "));
    QTRY_COMPARE_WITH_TIMEOUT(copies(), QStringLiteral("n.md=más y texto"), 5000);
    QCOMPARE(p.disk(QStringLiteral("n.md")), QByteArray("texto"));

    QCOMPARE(p.area.save(), Outcome::Saved);
    QCOMPARE(copies(), QString());

    p.type(QStringLiteral("z"));
    QTRY_COMPARE_WITH_TIMEOUT(copies(), QStringLiteral("n.md=más y ztexto"), 5000);
    p.editor()->undo();
    QVERIFY(!p.area.has_unsaved_changes());
    QCOMPARE(copies(), QString());

    p.type(QStringLiteral("w"));
    QTRY_COMPARE_WITH_TIMEOUT(copies(), QStringLiteral("n.md=más y wtexto"), 5000);
    QVERIFY(QFile::rename(p.vault.path(QStringLiteral("n.md")), p.vault.path(QStringLiteral("m.md"))));
    // The copy moves with the note at once: no moment is without it.
    p.workspace.follow_rename(QStringLiteral("n.md"), QStringLiteral("m.md"));
    QCOMPARE(copies(), QStringLiteral("m.md=más y wtexto"));
}
