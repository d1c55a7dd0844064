#include "sidebar/sidebar.h"

#include "base/log_line.h"
#include "dialogs/modern_alert.h"
#include "dialogs/modern_confirm.h"
#include "dialogs/modern_input.h"
#include "models/note_item.h"
#include "models/note_model.h"
#include "sidebar/backlinks_panel.h"
#include "sidebar/selection_marker_delegate.h"
#include "storage/file_manager.h"
#include "storage/name_rules.h"
#include "theme/themes.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

Sidebar::Sidebar(FileManager *file_manager, QWidget *parent)
    : QWidget(parent)
    , m_fm(file_manager)
    , m_has_trash([this](const QString &note_id) { return m_fm->can_trash(note_id); })
{
    setAccessibleName(QStringLiteral("Barra lateral"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_tree_view = new QTreeView(this);
    m_tree_view->setAccessibleName(QStringLiteral("Árbol de notas"));
    m_tree_view->setHeaderHidden(true);
    m_tree_view->setUniformRowHeights(true);
    m_tree_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree_view->setDragEnabled(true);
    m_tree_view->setAcceptDrops(true);
    m_tree_view->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree_view->setDefaultDropAction(Qt::MoveAction);
    m_tree_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_marker = new SelectionMarkerDelegate(m_tree_view);
    m_tree_view->setItemDelegate(m_marker);
    layout->addWidget(m_tree_view);

    m_model = new NoteTreeModel(m_fm, style()->standardIcon(QStyle::SP_DirIcon),
                                style()->standardIcon(QStyle::SP_FileIcon), this);
    m_model->load_notes();
    connect(m_model, &NoteTreeModel::note_moved, this, &Sidebar::note_id_changed);
    // A drop lists the whole tree again, which would leave every folder
    // collapsed: the user's open folders stay open, also inside a moved one.
    connect(m_model, &NoteTreeModel::relisting, this, [this] { m_expanded = expanded_folders(); });
    connect(m_model, &NoteTreeModel::relisted, this, &Sidebar::expand_again);
    m_tree_view->setModel(m_model);

    connect(m_tree_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &Sidebar::on_selection_changed);
    connect(m_tree_view, &QTreeView::clicked, this, &Sidebar::on_clicked);
    connect(m_tree_view, &QTreeView::expanded, this, &Sidebar::on_expanded);
    connect(m_tree_view, &QWidget::customContextMenuRequested, this, &Sidebar::show_context_menu);
    m_tree_view->viewport()->installEventFilter(this);
    m_tree_view->installEventFilter(this);
}

void Sidebar::add_bottom_panel(BacklinksPanel *panel)
{
    m_bottom_panel = panel;
    auto *parts = new QSplitter(Qt::Vertical, this);
    parts->setChildrenCollapsible(false);
    delete layout()->replaceWidget(m_tree_view, parts); // the tree's old layout item is ours
    parts->addWidget(m_tree_view);
    parts->addWidget(panel);
    parts->setStretchFactor(0, 3);
    parts->setStretchFactor(1, 1);
    parts->setSizes({600, 160});
}

void Sidebar::sync_with_disk(const QStringList &added, const QStringList &removed)
{
    // During a search the view shows the results; the tree is read again
    // from disk when it comes back.
    if (!showing_tree())
        return;
    auto parent_of = [](const QString &id) {
        const qsizetype slash = id.lastIndexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : id.left(slash);
    };
    // Only folders the tree has listed show the change; the tree's own
    // creations and deletions are there already.
    QSet<QString> folders;
    for (const QString &id : added) {
        if (!m_model->note_items().contains(id))
            folders.insert(parent_of(id));
    }
    for (const QString &id : removed) {
        if (m_model->note_items().contains(id))
            folders.insert(parent_of(id));
    }
    if (folders.isEmpty())
        return;
    m_expanded = expanded_folders();
    const QString selected = current_item() ? current_item()->note_id() : QString();
    // A folder inside another one being read again is read with it.
    QStringList order(folders.cbegin(), folders.cend());
    std::sort(order.begin(), order.end());
    std::optional<QString> last_read;
    for (const QString &folder : std::as_const(order)) {
        if (last_read && (last_read->isEmpty() || folder.startsWith(*last_read + QLatin1Char('/'))))
            continue;
        if (!folder.isEmpty() && !m_model->note_items().contains(folder))
            continue; // not listed: read from disk when it is opened
        m_model->reload_folder(folder);
        last_read = folder;
    }
    expand_again(QString(), QString());
    if (!selected.isEmpty() && m_model->note_items().contains(selected)) {
        const QSignalBlocker blocker(m_tree_view->selectionModel());
        m_tree_view->setCurrentIndex(m_model->note_items().value(selected)->index());
    }
}

void Sidebar::apply_theme(const QString &theme, const QString &sidebar_bg, const QString &text_color)
{
    m_tree_view->setStyleSheet(ThemeManager::get_sidebar_style(theme, sidebar_bg, text_color));
    m_marker->set_color(ThemeManager::get_selection_marker_color(theme));
    if (m_bottom_panel)
        m_bottom_panel->apply_theme(m_tree_view->styleSheet(), m_marker->color());
    m_tree_view->viewport()->update();
}

QStringList Sidebar::expanded_folders() const
{
    QStringList folders;
    // During a search the view shows the results: the tree has nothing open.
    if (!showing_tree())
        return folders;
    for (auto it = m_model->note_items().cbegin(); it != m_model->note_items().cend(); ++it) {
        const NoteItem *item = it.value();
        if (item->is_folder() && m_tree_view->isExpanded(item->index()))
            folders << it.key();
    }
    // A folder is listed when it is expanded: its parent must be open first.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        const qsizetype depth_a = a.count(QLatin1Char('/'));
        const qsizetype depth_b = b.count(QLatin1Char('/'));
        return depth_a != depth_b ? depth_a < depth_b : a < b;
    });
    return folders;
}

void Sidebar::expand_again(const QString &old_id, const QString &new_id)
{
    const QStringList folders = std::exchange(m_expanded, QStringList());
    if (!showing_tree())
        return;
    const QString old_prefix = old_id + QLatin1Char('/');
    for (QString id : folders) {
        if (!old_id.isEmpty() && (id == old_id || id.startsWith(old_prefix)))
            id = new_id + id.mid(old_id.size());
        // Expanding lists the folder (on_expanded), so its sub-folders are
        // found in turn.
        if (const NoteItem *item = m_model->note_items().value(id))
            m_tree_view->expand(item->index());
    }
}

void Sidebar::set_file_manager(FileManager *new_fm)
{
    m_fm = new_fm;
    m_model->show_vault(m_fm);
}

bool Sidebar::showing_tree() const
{
    return m_tree_view->model() == m_model;
}

NoteItem *Sidebar::item_at(const QModelIndex &view_index) const
{
    if (!view_index.isValid())
        return nullptr;
    if (showing_tree())
        return as_note_item(m_model->itemFromIndex(view_index));
    if (view_index.model() == m_model)
        return nullptr; // a row of the tree, left from before the results
    const auto *results = qobject_cast<const QStandardItemModel *>(view_index.model());
    return results ? as_note_item(results->itemFromIndex(view_index)) : nullptr;
}

NoteItem *Sidebar::current_item() const
{
    return item_at(m_tree_view->currentIndex());
}

void Sidebar::on_selection_changed(const QModelIndex &current, const QModelIndex &)
{
    const QModelIndex index = m_tree_view->currentIndex().isValid() ? m_tree_view->currentIndex() : current;
    NoteItem *item = item_at(index);
    if (!item)
        return;
    Q_EMIT note_selected(item->note_id(), showing_tree() && item->is_folder(), item->text());
}

void Sidebar::on_clicked(const QModelIndex &index)
{
    m_tree_view->setExpanded(index, !m_tree_view->isExpanded(index));
    // A row made current quietly (a right or middle click) is chosen by a
    // click on it, though it does not change: its note is opened (the
    // window brings its tab forward when it is already open).
    NoteItem *item = item_at(index);
    if (item && !(showing_tree() && item->is_folder()))
        Q_EMIT note_selected(item->note_id(), false, item->text());
}

void Sidebar::on_expanded(const QModelIndex &index)
{
    if (showing_tree())
        m_model->fetch_children(index);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree_view && event->type() == QEvent::FocusIn && !m_tree_view->currentIndex().isValid()) {
        // Focus arriving (a tab closing or opening moves it here) would
        // make the view's first row current, which reads as the user
        // choosing that row: its note would replace the open tab's. The
        // row becomes current quietly instead.
        const QModelIndex first = m_tree_view->model() ? m_tree_view->model()->index(0, 0) : QModelIndex();
        if (first.isValid()) {
            const QSignalBlocker blocker(m_tree_view->selectionModel());
            m_tree_view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
        }
    }
    if (watched == m_tree_view->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            // The view would make the row current with signals on, opening the
            // note; a right click only picks the row for the context menu,
            // which arrives as its own event.
            const QModelIndex index = m_tree_view->indexAt(mouse->position().toPoint());
            if (item_at(index)) {
                {
                    const QSignalBlocker blocker(m_tree_view->selectionModel());
                    m_tree_view->setCurrentIndex(index);
                }
                m_tree_view->viewport()->update(); // the view missed the change too
                return true;
            }
        }
        if (mouse->button() == Qt::MiddleButton) {
            NoteItem *item = item_at(m_tree_view->indexAt(mouse->position().toPoint()));
            if (item && !(showing_tree() && item->is_folder())) {
                Q_EMIT open_in_new_tab(item->note_id(), false, item->text());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QMenu *Sidebar::build_context_menu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    const auto add_entry = [this, menu](const QString &text, Place place, Kind kind) {
        menu->addAction(text, this, [this, place, kind] { add_item(place, kind); });
    };
    const QModelIndex index = m_tree_view->indexAt(pos);
    NoteItem *item = item_at(index);
    if (!item) {
        add_entry(QStringLiteral("Crear nota raíz"), Place::Root, Kind::Note);
        add_entry(QStringLiteral("Crear carpeta raíz"), Place::Root, Kind::Folder);
        return menu;
    }

    {
        // The row becomes current for the commands without opening its note.
        const QSignalBlocker blocker(m_tree_view->selectionModel());
        m_tree_view->setCurrentIndex(index);
    }
    m_tree_view->viewport()->update();
    const bool is_folder = showing_tree() && (item->is_folder() || item->hasChildren());
    const QString note_id = item->note_id();

    QAction *rename = menu->addAction(QStringLiteral("Cambiar nombre"), this, &Sidebar::rename_note_dialog);
    // The tree's own F2 does the same; the entry shows the key.
    rename->setShortcut(Qt::Key_F2);
    rename->setShortcutContext(Qt::WidgetShortcut);
    rename->setShortcutVisibleInContextMenu(true);
    if (is_folder) {
        add_entry(QStringLiteral("Crear nota en esta carpeta"), Place::Inside, Kind::Note);
        add_entry(QStringLiteral("Crear subcarpeta"), Place::Inside, Kind::Folder);
    } else {
        add_entry(QStringLiteral("Crear nota (mismo nivel)"), Place::Beside, Kind::Note);
        add_entry(QStringLiteral("Crear carpeta (mismo nivel)"), Place::Beside, Kind::Folder);
    }
    menu->addAction(QStringLiteral("Eliminar"), this, &Sidebar::delete_note);
    if (!is_folder) {
        menu->addSeparator();
        // The item may be gone by the time the entry runs (a rebuild): look it up again.
        menu->addAction(QStringLiteral("Abrir en nueva pestaña"), this, [this, index = QPersistentModelIndex(index)] {
            if (NoteItem *row = item_at(index))
                open_note_in_new_tab(row);
        });
        menu->addSeparator();
        menu->addAction(QStringLiteral("Exportar a PDF"), this,
                        [this, note_id] { Q_EMIT export_pdf_requested(note_id); });
    }
    return menu;
}

void Sidebar::show_context_menu(const QPoint &pos)
{
    QMenu *menu = build_context_menu(pos);
    menu->exec(m_tree_view->viewport()->mapToGlobal(pos));
    menu->deleteLater();
}

void Sidebar::open_note_in_new_tab(NoteItem *item)
{
    Q_EMIT open_in_new_tab(item->note_id(), showing_tree() && item->is_folder(), item->text());
}

void Sidebar::show_created(const QString &note_id)
{
    if (!showing_tree())
        return;
    // Expanding a folder lists it (on_expanded), bringing the next one in.
    const QStringList parts = note_id.split(QLatin1Char('/'));
    QString folder;
    for (qsizetype at = 0; at + 1 < parts.size(); ++at) {
        folder += (at ? QStringLiteral("/") : QString()) + parts.at(at);
        const NoteItem *item = m_model->note_items().value(folder);
        if (!item)
            return;
        m_tree_view->expand(item->index());
    }
    const NoteItem *item = m_model->note_items().value(note_id);
    if (!item)
        return;
    const QModelIndex index = item->index();
    {
        const QSignalBlocker blocker(m_tree_view->selectionModel());
        m_tree_view->setCurrentIndex(index);
    }
    m_tree_view->scrollTo(index);
    m_tree_view->viewport()->update(); // the view missed the change
}

std::optional<QString> Sidebar::create_note_in(const QString &folder_id, const QString &title, QString *reason)
{
    const QString stored = title.endsWith(QLatin1String(".md")) ? title : title + QStringLiteral(".md");
    if (const std::optional<QString> problem = NameRules::name_problem(title, stored)) {
        *reason = *problem;
        return std::nullopt;
    }
    NoteTreeModel::AddOutcome outcome;
    const std::optional<QString> id = m_model->add_note(title, folder_id, false, &outcome);
    if (!id)
        *reason = outcome.reason;
    return id;
}

namespace {

// What the name dialog says for each kind of new item, and whether the
// name is taken trimmed.
struct Asking
{
    QString title;
    QString label;
    bool trimmed = false;
};

Asking asking_for(Sidebar::Place place, Sidebar::Kind kind)
{
    if (kind == Sidebar::Kind::Folder) {
        return place == Sidebar::Place::Inside
            ? Asking{QStringLiteral("Nueva Subcarpeta"), QStringLiteral("Nombre de la Subcarpeta:")}
            : Asking{QStringLiteral("Nueva Carpeta"), QStringLiteral("Nombre de la Carpeta:")};
    }
    return place == Sidebar::Place::Beside
        ? Asking{QStringLiteral("Nueva nota"), QStringLiteral("Título de la nota:"), true}
        : Asking{QStringLiteral("Nueva Nota"), QStringLiteral("Título de la Nota:")};
}

QString parent_id_of(const NoteItem *item)
{
    const NoteItem *parent = as_note_item(item->parent());
    return parent ? parent->note_id() : QString();
}

} // namespace

void Sidebar::ask_and_create(Place place, Kind kind, const QString &parent_id)
{
    const Asking asking = asking_for(place, kind);
    const TextAnswer answer = ModernInput::get_text(this, asking.title, asking.label);
    if (!answer.ok)
        return;
    const QString name = asking.trimmed ? answer.text.trimmed() : answer.text;
    if (name.isEmpty())
        return;
    const bool is_folder = kind == Kind::Folder;
    // The store refuses the same names; asking first gives the reason before
    // anything is tried.
    const QString stored = is_folder || name.endsWith(QLatin1String(".md")) ? name : name + QStringLiteral(".md");
    if (const std::optional<QString> problem = NameRules::name_problem(name, stored)) {
        ModernAlert::show(this, QStringLiteral("Error"), *problem);
        return;
    }
    NoteTreeModel::AddOutcome outcome;
    const std::optional<QString> id = m_model->add_note(name, parent_id, is_folder, &outcome);
    if (!id) {
        ModernAlert::show(this, QStringLiteral("Error"), QStringLiteral("No se pudo crear: %1").arg(outcome.reason));
    } else if (outcome.already_listed) {
        select_note(*id);
    } else if (!is_folder) {
        show_created(*id);
        Q_EMIT note_created(*id);
    }
}

void Sidebar::add_item(Place place, Kind kind)
{
    if (place != Place::Root && !m_tree_view->currentIndex().isValid()) {
        if (place == Place::Beside) {
            add_item(Place::Root, kind);
            return;
        }
        ModernAlert::show(this, QStringLiteral("Sin Selección"),
                          kind == Kind::Note ? QStringLiteral("Por favor seleccione una nota padre primero.")
                                             : QStringLiteral("Por favor seleccione un elemento padre primero."));
        return;
    }
    if (place == Place::Root) {
        ask_and_create(place, kind, QString());
        return;
    }
    const NoteItem *item = showing_tree() ? current_item() : nullptr;
    if (!item)
        return;
    if (place == Place::Beside) {
        ask_and_create(place, kind, parent_id_of(item));
        return;
    }
    // The folder opens on its new child (the dialog may have changed the rows).
    const QPersistentModelIndex current = m_tree_view->currentIndex();
    ask_and_create(place, kind, item->note_id());
    m_tree_view->expand(current);
}

void Sidebar::add_note_in(const QString &folder_id)
{
    ask_and_create(Place::Beside, Kind::Note, folder_id);
}

void Sidebar::rename_note_dialog()
{
    NoteItem *item = showing_tree() ? current_item() : nullptr;
    if (!item)
        return;
    const QPersistentModelIndex row = m_tree_view->currentIndex();
    const TextAnswer answer
        = ModernInput::get_text(this, QStringLiteral("Cambiar nombre"), QStringLiteral("Nuevo nombre:"), item->text());
    const QString name = answer.text.trimmed();
    // The same name again is no change.
    if (!answer.ok || name.isEmpty() || name == item->text())
        return;
    if (const std::optional<QString> problem = NameRules::name_problem(name)) {
        ModernAlert::show(this, QStringLiteral("Error"), QStringLiteral("No se pudo renombrar: %1").arg(*problem));
        return;
    }
    // The dialog ran an event loop: the row may have gone meanwhile.
    item = item_at(row);
    if (!item)
        return;

    const QString old_id = item->note_id();
    const Result<QString> renamed = m_model->rename_note(old_id, name);
    if (!renamed) {
        ModernAlert::show(this, QStringLiteral("Error"),
                          QStringLiteral("No se pudo renombrar: %1").arg(renamed.message()));
        return;
    }
    Q_EMIT note_id_changed(old_id, renamed.value());
}

void Sidebar::delete_note()
{
    NoteItem *item = showing_tree() ? current_item() : nullptr;
    if (!item)
        return;
    const QString note_id = item->note_id();
    const bool is_folder = item->is_folder() || item->hasChildren();
    // Where the desktop has no trash for the item, the question says the
    // delete cannot be undone.
    const bool to_trash = m_has_trash(note_id);
    const QString question = to_trash ? (is_folder ? QStringLiteral("¿Mover «%1» y todo su contenido a la papelera?")
                                                   : QStringLiteral("¿Mover «%1» a la papelera?"))
                                      : (is_folder ? QStringLiteral("¿Eliminar «%1» y todo su contenido "
                                                                    "definitivamente? No hay papelera disponible.")
                                                   : QStringLiteral("¿Eliminar «%1» definitivamente? No hay "
                                                                    "papelera disponible."));
    // Deleting is the dangerous answer: Return must not give it.
    if (!ModernConfirm::show(this, QStringLiteral("Confirmar Eliminación"), question.arg(item->text()),
                             QStringLiteral("Sí"), QStringLiteral("Cancelar"), ButtonRole::Danger))
        return;
    const Result<void> removed = m_model->delete_note(
        note_id, to_trash ? NoteTreeModel::Removal::ToTrash : NoteTreeModel::Removal::Permanently);
    if (!removed) {
        // Nothing was deleted: the tabs keep the note and its edits.
        log_line(QStringLiteral("Error deleting %1: %2").arg(note_id, removed.message()));
        ModernAlert::show(this, QStringLiteral("Error"),
                          (to_trash ? QStringLiteral("No se pudo mover a la papelera: %1")
                                    : QStringLiteral("No se pudo eliminar: %1"))
                              .arg(removed.message()));
        return;
    }
    Q_EMIT note_deleted(note_id);
}

void Sidebar::select_note(const QString &note_id)
{
    if (note_id.isEmpty() || !showing_tree())
        return;
    NoteItem *item = m_model->note_items().value(note_id);
    if (!item)
        return;
    const QModelIndex index = item->index();
    if (!index.isValid())
        return;
    m_tree_view->setCurrentIndex(index);
    m_tree_view->scrollTo(index);
}

QList<QPair<QString, QString>> Sidebar::get_selected_notes() const
{
    QList<QPair<QString, QString>> notes;
    QSet<QString> seen;
    for (const QModelIndex &index : m_tree_view->selectionModel()->selectedIndexes()) {
        const NoteItem *item = item_at(index);
        if (!item || seen.contains(item->note_id()))
            continue;
        seen.insert(item->note_id());
        notes.append({item->note_id(), item->text()});
    }
    return notes;
}
