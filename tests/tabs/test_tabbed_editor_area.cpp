#include "editor/highlighter.h"
#include "editor/note_editor.h"
#include "editor/note_layout.h"
#include "spelling/spelling_service.h"
#include "storage/file_manager.h"
#include "tabs/editor_area.h"
#include "tabs/format_toolbar.h"
#include "tabs/tabbed_editor_area.h"
#include "workspace/workspace.h"

#include "support/cout_capture.h"
#include "support/dialog_answers.h"
#include "support/shown.h"
#include "support/vault_fixture.h"

#include <QAction>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// The tabs over a small vault: a.md, b.md, c.md and Proyectos/Plan.md.
struct Tabs
{
    VaultFixture vault;
    CoutCapture out;
    Workspace workspace{vault.root()};
    std::unique_ptr<TabbedEditorArea> area;

    Tabs()
    {
        for (const char *name : {"a.md", "b.md", "c.md", "Proyectos/Plan.md"})
            vault.add(QString::fromLatin1(name), QByteArray("texto de ") + name);
        area = std::make_unique<TabbedEditorArea>(workspace);
    }

    QTabBar *bar() const { return area->tab_widget()->tabBar(); }
    QStringList texts() const
    {
        QStringList all;
        for (int i = 0; i < bar()->count(); ++i)
            all << bar()->tabText(i);
        return all;
    }
    QPushButton *close_button(int index) const
    {
        return qobject_cast<QPushButton *>(bar()->tabButton(index, QTabBar::RightSide));
    }
    // Waits until every tab that is loading has finished.
    bool settled() const
    {
        QElapsedTimer waited;
        waited.start();
        auto loading = [this] {
            for (int i = 0; i < area->count(); ++i) {
                if (area->editor_at(i)->is_loading())
                    return true;
            }
            return false;
        };
        while (loading() && waited.elapsed() < 5000)
            QTest::qWait(5);
        return !loading();
    }
};

} // namespace

// The note tabs: their texts and tooltips, their close buttons, saving on
// close, following renames and deletions; and the format tool bar over them.
class TestTabbedEditorArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tooltips_data();
    void tooltips();
    void openingNotes();
    void closeButtonsFollowTheirTabs();
    void closingSaves();
    void closingAsksBeforeReplacingAnOutsideChange_data();
    void closingAsksBeforeReplacingAnOutsideChange();
    void followsSidebar();
    void toolbar();
    void themeSwitchKeepsEveryTabsView();
};

// clang-format off
void TestTabbedEditorArea::tooltips_data()
{
    QTest::addColumn<QString>("note_id");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("nominal: nested note") << "Proyectos/Ideas/Plan.md" << "Proyectos / Ideas / Plan";
    QTest::newRow("nominal: top-level note") << "Plan.md" << "Plan";
    QTest::newRow("robustness: no id") << "" << "Sin nota";
    QTest::newRow("robustness: backslashes") << "a\\b.md" << "a / b";
}
// clang-format on

void TestTabbedEditorArea::tooltips()
{
    QFETCH(QString, note_id);
    QFETCH(QString, tooltip);
    QCOMPARE(TabbedEditorArea::tooltip_for(note_id), tooltip);
}

void TestTabbedEditorArea::openingNotes()
{
    Tabs t;
    QCOMPARE(t.area->count(), 1);
    QVERIFY(t.bar()->isHidden());
    QCOMPARE(t.bar()->tabToolTip(0), QStringLiteral("Sin nota"));

    t.area->load_note(QStringLiteral("Proyectos/Plan.md"), false, QStringLiteral("Plan.md"));
    QCOMPARE(t.texts(), QStringList{QStringLiteral("Plan")});
    QCOMPARE(t.bar()->tabToolTip(0), QStringLiteral("Proyectos / Plan"));
    QCOMPARE(t.area->current_note_id(), QStringLiteral("Proyectos/Plan.md"));

    // The same note again, in a new tab or the current one: its tab comes
    // forward, never a second tab holding a second copy of the note.
    t.area->open_note_in_new_tab(QStringLiteral("a.md"));
    t.area->open_note_in_new_tab(QStringLiteral("Proyectos/Plan.md"));
    QCOMPARE(t.texts(), (QStringList{QStringLiteral("Plan"), QStringLiteral("a")}));
    QCOMPARE(t.area->tab_widget()->currentIndex(), 0);
    t.area->tab_widget()->setCurrentIndex(1);
    t.area->load_note(QStringLiteral("Proyectos/Plan.md"));
    QCOMPARE(t.texts(), (QStringList{QStringLiteral("Plan"), QStringLiteral("a")}));
    QCOMPARE(t.area->tab_widget()->currentIndex(), 0);
    QVERIFY(!t.bar()->isHidden());
    // A folder shows its name and the folder page.
    t.area->tab_widget()->setCurrentIndex(1);
    t.area->load_note(QStringLiteral("Proyectos"), true, QStringLiteral("Proyectos"));
    QVERIFY(t.settled());
    QCOMPARE(t.bar()->tabText(1), QStringLiteral("Proyectos"));
    QVERIFY(t.area->text_editor()->toPlainText().startsWith(QStringLiteral("Carpeta: Proyectos")));

    // Clearing empties the pane; the tab keeps its text and id.
    t.area->tab_widget()->setCurrentIndex(0);
    t.area->clear();
    QCOMPARE(t.area->text_editor()->toPlainText(), QString());
    QCOMPARE(t.bar()->tabText(0), QStringLiteral("Plan"));
    QCOMPARE(t.area->current_note_id(), QStringLiteral("Proyectos/Plan.md"));
}

void TestTabbedEditorArea::closeButtonsFollowTheirTabs()
{
    Tabs t;
    t.area->load_note(QStringLiteral("a.md"));
    t.area->open_note_in_new_tab(QStringLiteral("b.md"));
    t.area->open_note_in_new_tab(QStringLiteral("c.md"));
    QVERIFY(t.settled());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(t.close_button(i)->text(), QStringLiteral("×"));
        QCOMPARE(t.close_button(i)->size(), QSize(18, 18));
        QVERIFY(!t.close_button(i)->accessibleName().isEmpty());
    }

    // Dragged to the front, the third tab's button closes it.
    t.bar()->moveTab(2, 0);
    QCOMPARE(t.texts(), (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
    t.close_button(0)->click();
    QCOMPARE(t.texts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // After a tab before it closed, a button still closes its own tab.
    t.area->open_note_in_new_tab(QStringLiteral("c.md"));
    QVERIFY(t.settled());
    t.close_button(1)->click();
    t.close_button(1)->click();
    QCOMPARE(t.texts(), QStringList{QStringLiteral("a")});
    QVERIFY(t.bar()->isHidden());
    // The last tab stays.
    t.area->close_tab(0);
    QCOMPARE(t.area->count(), 1);
}

void TestTabbedEditorArea::closingSaves()
{
    Tabs t;
    t.area->load_note(QStringLiteral("a.md"));
    t.area->open_note_in_new_tab(QStringLiteral("b.md"));
    t.area->open_note_in_new_tab(QStringLiteral("Proyectos"), true);
    t.area->open_note_in_new_tab(QString());
    QVERIFY(t.settled());
    t.area->editor_at(1)->text_editor()->textCursor().insertText(QStringLiteral("editado "));
    const QByteArray a_before = VaultFixture::read_file(t.vault.path(QStringLiteral("a.md")));

    t.area->close_tab(3); // nothing shown: nothing saved
    t.area->close_tab(2); // folder page: nothing saved
    t.area->close_tab(1);
    QCOMPARE(VaultFixture::read_file(t.vault.path(QStringLiteral("b.md"))), QByteArray("editado texto de b.md"));
    t.area->open_note_in_new_tab(QStringLiteral("b.md"));
    QVERIFY(t.settled());
    t.area->close_tab(1); // viewed only: not rewritten
    QCOMPARE(VaultFixture::read_file(t.vault.path(QStringLiteral("a.md"))), a_before);
    QCOMPARE(t.area->count(), 1);

    // A tab whose edits cannot be written stays open with them.
    t.area->open_note_in_new_tab(QStringLiteral("Proyectos/Plan.md"));
    QVERIFY(t.settled());
    t.area->text_editor()->textCursor().insertText(QStringLiteral("importante "));
    QDir(t.vault.path(QStringLiteral("Proyectos"))).removeRecursively();
    t.area->close_tab(1);
    QCOMPARE(t.area->count(), 2);
    QVERIFY(t.area->editor_at(1)->text_editor()->toPlainText().startsWith(QStringLiteral("importante ")));
    QVERIFY(!t.area->save_all());
}

// clang-format off
void TestTabbedEditorArea::closingAsksBeforeReplacingAnOutsideChange_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("on_disk");
    QTest::addColumn<int>("tabs_left");
    QTest::newRow("nominal: Reemplazar writes the tab's text and closes it") << "Reemplazar" << QByteArray("mío texto de b.md") << 1;
    QTest::newRow("robustness: Cancelar keeps the other program's text and the tab") << "Cancelar" << QByteArray("desde fuera") << 2;
}
// clang-format on

// The panes the tabs make ask before a save writes over a change another
// program made to their note.
void TestTabbedEditorArea::closingAsksBeforeReplacingAnOutsideChange()
{
    QFETCH(QString, answer);
    QFETCH(QByteArray, on_disk);
    QFETCH(int, tabs_left);
    Tabs t;
    t.area->load_note(QStringLiteral("a.md"));
    t.area->open_note_in_new_tab(QStringLiteral("b.md"));
    QVERIFY(t.settled());
    QTextCursor start(t.area->editor_at(1)->text_editor()->document());
    start.insertText(QStringLiteral("mío "));
    t.vault.add(QStringLiteral("b.md"), "desde fuera");
    QTRY_VERIFY(t.area->editor_at(1)->document()->changed_outside());

    DialogAnswers dialogs({press(answer)});
    t.area->close_tab(1);
    QCOMPARE(dialogs.seen.size(), 1);
    QCOMPARE(dialogs.seen.first().title, QStringLiteral("Cambios externos"));
    QCOMPARE(VaultFixture::read_file(t.vault.path(QStringLiteral("b.md"))), on_disk);
    QCOMPARE(t.area->count(), tabs_left);
}

void TestTabbedEditorArea::followsSidebar()
{
    Tabs t;
    t.area->load_note(QStringLiteral("Proyectos/Plan.md"));
    t.area->open_note_in_new_tab(QStringLiteral("a.md"));
    t.area->open_note_in_new_tab(QStringLiteral("Proyectos"), true);
    QVERIFY(t.settled());
    t.area->editor_at(0)->text_editor()->textCursor().insertText(QStringLiteral("nuevo "));

    // The folder is renamed: every tab on it or below it follows.
    QVERIFY(QDir(t.vault.root()).rename(QStringLiteral("Proyectos"), QStringLiteral("Trabajo")));
    t.workspace.follow_rename(QStringLiteral("Proyectos"), QStringLiteral("Trabajo"));
    t.area->follow_note_id(QStringLiteral("Proyectos"), QStringLiteral("Trabajo"));
    QCOMPARE(t.area->note_id_at(0), QStringLiteral("Trabajo/Plan.md"));
    QCOMPARE(t.bar()->tabToolTip(0), QStringLiteral("Trabajo / Plan"));
    QCOMPARE(t.area->note_id_at(2), QStringLiteral("Trabajo"));
    QCOMPARE(t.bar()->tabText(2), QStringLiteral("Trabajo"));
    QCOMPARE(t.area->note_id_at(1), QStringLiteral("a.md"));
    QVERIFY(t.area->save_all());
    QCOMPARE(VaultFixture::read_file(t.vault.path(QStringLiteral("Trabajo/Plan.md"))),
             QByteArray("nuevo texto de Proyectos/Plan.md"));
    QVERIFY(!QFileInfo::exists(t.vault.path(QStringLiteral("Proyectos"))));

    // Deleted: the tabs on it are emptied and never write it back.
    t.area->editor_at(0)->text_editor()->textCursor().insertText(QStringLiteral("otra "));
    QDir(t.vault.path(QStringLiteral("Trabajo"))).removeRecursively();
    t.workspace.forget(QStringLiteral("Trabajo"));
    QCOMPARE(t.area->note_id_at(0), QString());
    QCOMPARE(t.bar()->tabText(0), QStringLiteral("Sin nota"));
    QCOMPARE(t.area->note_id_at(2), QString());
    QVERIFY(t.area->save_all());
    QVERIFY(!QFileInfo::exists(t.vault.path(QStringLiteral("Trabajo"))));
}

void TestTabbedEditorArea::toolbar()
{
    Tabs t;
    t.vault.add(QStringLiteral("a.md"), "uno");
    t.vault.add(QStringLiteral("b.md"), "dos");
    t.area->load_note(QStringLiteral("a.md"));
    t.area->open_note_in_new_tab(QStringLiteral("b.md"));
    QVERIFY(t.settled());
    FormatToolbar bar(nullptr, t.area->editor_at(0)->text_editor());
    QStringList tips;
    for (QAction *action : bar.actions())
        tips << (action->isSeparator() ? QStringLiteral("|") : action->toolTip());
    QCOMPARE(tips,
             (QStringList{"Deshacer", "Rehacer", "|", "Negrita (Bold)", "Cursiva (Italic)", "Subrayado (Underline)",
                          "Resaltar (Highlight)", "|", "Título 1", "Título 2", "Título 3", "|", "Insertar Tabla (2x2)",
                          "Insertar Índice (TOC)", "Insertar Bloque de Código (Python)"}));
    QVERIFY(bar.actions().at(3)->font().bold());
    QVERIFY(bar.actions().at(4)->font().italic());
    QVERIFY(bar.actions().at(5)->font().underline());
    if (QIcon::fromTheme(QStringLiteral("format-text-highlight")).isNull())
        QCOMPARE(bar.actions().at(6)->text(), QStringLiteral("🖍"));
    QCOMPARE(FormatToolbar(nullptr, nullptr).actions().size(), 0);

    // After a tab change the buttons act on the new tab's editor.
    bar.set_text_editor(t.area->editor_at(1)->text_editor());
    NoteEditor *second = t.area->editor_at(1)->text_editor();
    QTextCursor all(second->document());
    all.select(QTextCursor::Document);
    second->setTextCursor(all);
    bar.actions().at(3)->trigger();
    QCOMPARE(second->toPlainText(), QStringLiteral("**dos**"));
    QCOMPARE(t.area->editor_at(0)->text_editor()->toPlainText(), QStringLiteral("uno"));
    bar.actions().at(0)->trigger();
    QCOMPARE(second->toPlainText(), QStringLiteral("dos"));
}

QTEST_MAIN(TestTabbedEditorArea)
#include "test_tabbed_editor_area.moc"

void TestTabbedEditorArea::themeSwitchKeepsEveryTabsView()
{
    // Two long notes with code, each tab scrolled to its middle: after a
    // theme switch each shows the same line at the top, the tab behind
    // taking its theme when it comes to the front. Spelling is off: its
    // answers restyle lines whenever they arrive.
    SpellingService::shared().set_enabled(false);
    Tabs t;
    QByteArray text;
    for (int i = 0; i < 600; ++i)
        text += "Línea " + QByteArray::number(i) + " con `código` y ==marca==\n```python\nx = " + QByteArray::number(i)
            + "\n```\n";
    t.vault.add(QStringLiteral("largo1.md"), text);
    t.vault.add(QStringLiteral("largo2.md"), text);
    QVERIFY(shown(*t.area, 500, 400));
    t.area->switch_theme(QStringLiteral("Light"));
    t.area->load_note(QStringLiteral("largo1.md"), false, QStringLiteral("largo1"));
    t.area->open_note_in_new_tab(QStringLiteral("largo2.md"));
    QVERIFY(t.settled());
    auto top_line = [&t] { return t.area->text_editor()->cursorForPosition(QPoint(0, 0)).block().text(); };
    // Each note laid out in full first: a line's place while it is still an
    // estimate is not what is being checked here.
    auto laid_out = [&t] {
        const auto *layout = qobject_cast<const NoteLayout *>(t.area->text_editor()->document()->documentLayout());
        return layout && layout->is_complete();
    };
    QStringList tops;
    for (int index : {0, 1}) {
        t.area->tab_widget()->setCurrentIndex(index);
        QTRY_VERIFY_WITH_TIMEOUT(laid_out(), 20000);
        QScrollBar *bar = t.area->text_editor()->verticalScrollBar();
        bar->setValue(bar->maximum() / (index + 2));
        QCoreApplication::processEvents();
        tops << top_line();
    }
    QVERIFY(tops.at(0) != tops.at(1));

    t.area->switch_theme(QStringLiteral("Dracula"));
    QCOMPARE(t.area->text_editor()->theme(), QStringLiteral("Dracula"));
    QCOMPARE(top_line(), tops.at(1));
    QCOMPARE(t.area->editor_at(0)->text_editor()->theme(), QStringLiteral("Light"));
    t.area->tab_widget()->setCurrentIndex(0);
    QCOMPARE(t.area->text_editor()->theme(), QStringLiteral("Dracula"));
    QCoreApplication::processEvents();
    QCOMPARE(top_line(), tops.at(0));

    // The lines off screen are recoloured afterwards, to exactly what styling
    // them again in the new theme gives.
    NoteEditor *editor = t.area->text_editor();
    auto formats = [editor] {
        QList<QList<QTextLayout::FormatRange>> all;
        for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
            all << block.layout()->formats();
        return all;
    };
    QTRY_VERIFY(!editor->is_recoloring());
    const auto recolored = formats();
    editor->highlighter()->rehighlight_document();
    QCOMPARE(recolored, formats());
}
