#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/search_manager.h"
#include "sidebar/selection_marker_delegate.h"
#include "sidebar/sidebar.h"
#include "storage/file_manager.h"

#include "support/cout_capture.h"
#include "support/vault_fixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

// A sidebar on a small vault with its search manager, as the window sets them up.
struct Search
{
    VaultFixture vault;
    CoutCapture out;
    std::shared_ptr<FileManager> fm;
    std::unique_ptr<Sidebar> sidebar;
    std::unique_ptr<SearchManager> search;

    Search()
    {
        vault.add(QStringLiteral("Plan.md"), "Un Plan para el lunes");
        vault.add(QStringLiteral("Proyectos/Mayor.md"), "EL PLAN MAYOR");
        vault.add(QStringLiteral("Proyectos/menor.md"), "un plan menor");
        vault.add(QStringLiteral("Planes sin texto.md"), "nada que ver");
        fm = std::make_shared<FileManager>(vault.root());
        sidebar = std::make_unique<Sidebar>(fm.get());
        Sidebar *bar = sidebar.get();
        search = std::make_unique<SearchManager>(fm, sidebar->tree_view(), sidebar->model(),
                                                 [bar](const QModelIndex &current, const QModelIndex &previous) {
                                                     bar->on_selection_changed(current, previous);
                                                 });
    }

    QTreeView *view() const { return sidebar->tree_view(); }
    // "title=id [tooltip]" per row of the list shown; "(no icon)" after a row without one.
    QStringList rows() const
    {
        QStringList all;
        const QAbstractItemModel *model = view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const bool has_icon = !index.data(Qt::DecorationRole).value<QIcon>().isNull();
            all << QStringLiteral("%1=%2 [%3]%4")
                       .arg(index.data().toString(),
                            as_note_item(qobject_cast<const QStandardItemModel *>(model)->itemFromIndex(index))
                                ->note_id(),
                            index.data(Qt::ToolTipRole).toString(), has_icon ? QString() : QStringLiteral("(no icon)"));
        }
        all.sort();
        return all;
    }
};

} // namespace

// The search box: one search after the typing stops, run off the GUI thread,
// its results in place of the tree until the box is blank again.
class TestSearchManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typingRunsOneSearch();
    void newestSearchWins();
    void clearingRestoresTheTree();
    void choosingAResult();
    void resultsShowTheirContext();
    void noResultsIsSaid();
};

void TestSearchManager::typingRunsOneSearch()
{
    Search s;
    QSignalSpy started(s.search.get(), &SearchManager::search_started);
    QSignalSpy shown(s.search.get(), &SearchManager::results_shown);
    for (const char *text : {"P", "Pl", "Pla", "Plan", " Plan "})
        s.search->get_widget()->setText(QString::fromUtf8(text));
    // Typing alone starts nothing: the search waits for the pause.
    QCOMPARE(started.size(), 0);
    QVERIFY(shown.wait(3000));
    QTest::qWait(SearchManager::debounce_ms + 100);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().first().toString(), QStringLiteral("plan"));
    QCOMPARE(shown.size(), 1);
    QVERIFY(s.search->showing_results());
    // Case does not matter; a title alone is no hit; each tooltip has one pair of "...".
    QCOMPARE(s.rows(),
             (QStringList{QStringLiteral("Mayor=Proyectos/Mayor.md [...EL PLAN MAYOR...]"),
                          QStringLiteral("Plan=Plan.md [...Un Plan para el lunes...]"),
                          QStringLiteral("menor=Proyectos/menor.md [...un plan menor...]")}));
    // The same hits as the store's own search.
    QCOMPARE(s.view()->model()->rowCount(), s.fm->search_content(QStringLiteral("plan")).size());
    QCOMPARE(s.view()->dragDropMode(), QAbstractItemView::NoDragDrop);
}

void TestSearchManager::newestSearchWins()
{
    Search s;
    QSignalSpy shown(s.search.get(), &SearchManager::results_shown);
    s.search->perform_smart_search(QStringLiteral("lunes"));
    s.search->perform_smart_search(QStringLiteral("mayor"));
    QVERIFY(shown.wait(3000));
    QTest::qWait(100);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(s.rows(), QStringList{QStringLiteral("Mayor=Proyectos/Mayor.md [...EL PLAN MAYOR...]")});
}

void TestSearchManager::clearingRestoresTheTree()
{
    Search s;
    const QAbstractItemView::DragDropMode tree_mode = s.view()->dragDropMode();
    const QString folder_id = QStringLiteral("Proyectos");
    const auto folder = [&s, &folder_id] { return s.sidebar->model()->note_items().value(folder_id)->index(); };
    s.view()->expand(folder());
    QVERIFY(s.view()->isExpanded(folder()));
    QSignalSpy shown(s.search.get(), &SearchManager::results_shown);
    s.search->get_widget()->setText(QStringLiteral("plan"));
    QVERIFY(shown.wait(3000));
    s.search->get_widget()->setText(QStringLiteral("   "));
    QTRY_COMPARE(s.view()->model(), s.sidebar->model());
    QVERIFY(!s.search->showing_results());
    QVERIFY(s.view()->rootIsDecorated());
    QCOMPARE(s.view()->dragDropMode(), tree_mode);
    // The tree comes back with its folders closed, their rows still listed.
    QVERIFY(!s.view()->isExpanded(folder()));
    QCOMPARE(s.view()->model()->rowCount(folder()), 2);
}

void TestSearchManager::choosingAResult()
{
    Search s;
    QSignalSpy shown(s.search.get(), &SearchManager::results_shown);
    s.search->perform_smart_search(QStringLiteral("lunes"));
    QVERIFY(shown.wait(3000));
    QSignalSpy selected(s.sidebar.get(), &Sidebar::note_selected);
    s.view()->setCurrentIndex(s.view()->model()->index(0, 0));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toString(), QStringLiteral("Plan.md"));
    QVERIFY(s.search->showing_results()); // the list stays until the box is blank
}

void TestSearchManager::resultsShowTheirContext()
{
    // Under each title, its line of context with the match marked where the
    // search found it: accents and case forgiven either way.
    Search s;
    s.vault.add(QStringLiteral("Jardín.md"), "Regar el JARDÍN cada tarde");
    QSignalSpy shown(s.search.get(), &SearchManager::results_shown);
    s.search->perform_smart_search(QStringLiteral("jardin"));
    QVERIFY(shown.wait(3000));
    const QAbstractItemModel *model = s.view()->model();
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex row = model->index(0, 0);
    QCOMPARE(row.data().toString(), QStringLiteral("Jardín"));
    const QString context = row.data(SelectionMarkerDelegate::ContextRole).toString();
    const QPoint match = row.data(SelectionMarkerDelegate::MatchRole).toPoint();
    QCOMPARE(context.mid(match.x(), match.y()), QStringLiteral("JARDÍN"));
    // Two lines tall, so the context has its own line.
    const int one_line = s.view()->fontMetrics().height();
    QVERIFY(s.view()->sizeHintForRow(0) >= 2 * one_line);
}

void TestSearchManager::noResultsIsSaid()
{
    Search s;
    QSignalSpy shown(s.search.get(), &SearchManager::results_shown);
    s.search->perform_smart_search(QStringLiteral("quetzal"));
    QVERIFY(shown.wait(3000));
    const QAbstractItemModel *model = s.view()->model();
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex row = model->index(0, 0);
    QCOMPARE(row.data().toString(), QStringLiteral("Sin resultados"));
    // Nothing to choose: a click leaves no row current, and no note opens.
    QCOMPARE(model->flags(row), Qt::NoItemFlags);
    s.view()->show();
    QTest::mouseClick(s.view()->viewport(), Qt::LeftButton, {}, s.view()->visualRect(row).center());
    QVERIFY(!s.view()->currentIndex().isValid());
}

QTEST_MAIN(TestSearchManager)
#include "test_search_manager.moc"
