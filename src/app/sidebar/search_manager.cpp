#include "sidebar/search_manager.h"

#include "base/background.h"
#include "models/note_item.h"
#include "sidebar/selection_marker_delegate.h"
#include "storage/text_fold.h"
#include "theme/themes.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// The snippet between one pair of "..." marks: the store's snippets may
// already carry them where the text was cut.
QString tooltip_for(const QString &snippet)
{
    const QLatin1String dots("...");
    return (snippet.startsWith(dots) ? QString() : QString(dots)) + snippet
        + (snippet.endsWith(dots) ? QString() : QString(dots));
}

// The snippet as one line, and where the query is in it (start, length),
// found as the search found it: case and accents folded.
std::pair<QString, QPoint> context_line(const QString &snippet, const QString &query)
{
    QString line = snippet;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const TextFold::Folded folded = TextFold::fold_with_origin(line);
    const QString folded_query = TextFold::fold(query);
    const qsizetype found = folded_query.isEmpty() ? -1 : folded.text.indexOf(folded_query);
    if (found < 0)
        return {line, QPoint()};
    const qsizetype start = folded.origin[std::size_t(found)];
    const qsizetype end = folded.origin[std::size_t(found + folded_query.size())];
    return {line, QPoint(int(start), int(end - start))};
}

} // namespace

SearchManager::SearchManager(std::shared_ptr<FileManager> fm, QTreeView *tree_view, QAbstractItemModel *tree_model,
                             SelectionCallback selection_callback, QObject *parent)
    : QObject(parent)
    , m_fm(std::move(fm))
    , m_tree_view(tree_view)
    , m_tree_model(tree_model)
    , m_selection_callback(std::move(selection_callback))
{
    m_search_timer = new QTimer(this);
    m_search_timer->setSingleShot(true);
    m_search_timer->setInterval(debounce_ms);
    connect(m_search_timer, &QTimer::timeout, this, &SearchManager::execute_pending_search);
    // No parent: the title bar that shows the box adopts it.
    m_search_bar = new QLineEdit;
    m_search_bar->setPlaceholderText(QStringLiteral("Buscar notas..."));
    m_search_bar->setAccessibleName(QStringLiteral("Buscar en el texto de las notas"));
    m_search_bar->setClearButtonEnabled(true);
    // Qt's clear button has no name of its own for a screen reader.
    for (QToolButton *button : m_search_bar->findChildren<QToolButton *>())
        button->setAccessibleName(QStringLiteral("Borrar la búsqueda"));
    connect(m_search_bar, &QLineEdit::textChanged, this, &SearchManager::on_search_text_changed);
}

SearchManager::~SearchManager()
{
    // A box nobody adopted goes with the manager.
    if (m_search_bar && !m_search_bar->parent())
        delete m_search_bar.data();
}

void SearchManager::set_file_manager(std::shared_ptr<FileManager> fm)
{
    m_fm = std::move(fm);
}

void SearchManager::update_theme(const QString &theme, const QString &global_bg, const QString &text_color)
{
    if (m_search_bar)
        m_search_bar->setStyleSheet(ThemeManager::get_search_bar_style(theme, global_bg, text_color));
}

void SearchManager::on_search_text_changed(const QString &)
{
    m_search_timer->start();
}

void SearchManager::execute_pending_search()
{
    const QString text = m_search_bar ? m_search_bar->text() : QString();
    if (text.trimmed().isEmpty()) {
        ++m_search; // a search still running is no longer wanted
        restore_tree_view();
        return;
    }
    perform_smart_search(text);
}

QList<SearchHit> SearchManager::search_files(const FileManager &fm, const QString &query)
{
    return query.isEmpty() ? QList<SearchHit>() : fm.search_content(query);
}

void SearchManager::perform_smart_search(const QString &text)
{
    const QString query = text.trimmed().toLower();
    const quint64 search = ++m_search;
    m_query = query;
    // The walk reads every note of the vault: it runs on a worker thread,
    // holding the store it started with even if the window moves to another
    // vault meanwhile. Its results come back to the GUI thread and are shown
    // only if no newer search started.
    const std::shared_ptr<FileManager> fm = m_fm;
    Background::run(
        Background::shared_pool(), this, [fm, query] { return search_files(*fm, query); },
        [search](SearchManager &manager, const QList<SearchHit> &hits) { manager.show_results(search, hits); });
    Q_EMIT search_started(query);
}

void SearchManager::show_results(quint64 search, const QList<SearchHit> &hits)
{
    if (search != m_search || !m_tree_view)
        return;
    auto *results = new QStandardItemModel(this);
    // The desktop's icon for text files, else the note icon of the tree.
    const QIcon icon
        = QIcon::fromTheme(QStringLiteral("text-x-generic"), m_tree_view->style()->standardIcon(QStyle::SP_FileIcon));
    for (const SearchHit &hit : hits) {
        auto *row = new NoteItem(hit.title, hit.path, false);
        row->setEditable(false);
        row->setIcon(icon);
        row->setToolTip(tooltip_for(hit.snippet));
        const auto [line, match] = context_line(hit.snippet, m_query);
        row->setData(line, SelectionMarkerDelegate::ContextRole);
        row->setData(match, SelectionMarkerDelegate::MatchRole);
        results->appendRow(row);
    }
    if (hits.isEmpty()) {
        // Said in the list, where the results would be; nothing to open.
        auto *none = new NoteItem(QStringLiteral("Sin resultados"), QString(), false);
        none->setFlags(Qt::NoItemFlags);
        results->appendRow(none);
    }
    if (m_tree_view->model() == m_tree_model)
        m_tree_drag_mode = m_tree_view->dragDropMode();
    // Rows of results are no items to move: dropping one would move a note.
    m_tree_view->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree_view->setModel(results);
    m_tree_view->setRootIsDecorated(false);
    if (m_results)
        m_results->deleteLater();
    m_results = results;
    attach_selection_callback();
    Q_EMIT results_shown(int(hits.size()));
}

void SearchManager::restore_tree_view()
{
    if (!m_tree_view || !m_tree_model || m_tree_view->model() == m_tree_model)
        return;
    m_tree_view->setModel(m_tree_model);
    m_tree_view->setRootIsDecorated(true);
    m_tree_view->setDragDropMode(QAbstractItemView::DragDropMode(m_tree_drag_mode));
    if (m_results) {
        m_results->deleteLater();
        m_results = nullptr;
    }
    attach_selection_callback();
}

bool SearchManager::showing_results() const
{
    return m_tree_view && m_results && m_tree_view->model() == m_results;
}

void SearchManager::attach_selection_callback()
{
    // Setting a model gives the view a new selection model.
    if (!m_selection_callback || !m_tree_view->selectionModel())
        return;
    connect(m_tree_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                m_selection_callback(current, previous);
                if (!showing_results() || !current.isValid())
                    return;
                if (const NoteItem *item = as_note_item(m_results->itemFromIndex(current));
                    item && !item->note_id().isEmpty())
                    Q_EMIT result_chosen(item->note_id(), m_query);
            });
}
