/*
 * Keeps the open notes in tabs: a QTabWidget whose pages are EditorArea panes, each tagged with
 * the note id the tab was opened with or renamed to. There is always at least one tab: the
 * constructor makes one, and closing the last only empties it. Opening a note first brings forward
 * a tab already showing it; closing a tab or loading over its note saves first and gives up when
 * the save keeps edits that exist nowhere else. One FindBar and the Find and Replace actions are
 * shared, the bar moving into the current pane on each tab change. Workspace renames and forgets
 * update or empty the matching tabs.
 */
#include "tabs/tabbed_editor_area.h"

#include "links/link_index.h"

#include "base/app_settings.h"
#include "dialogs/modern_confirm.h"
#include "editor/note_editor.h"
#include "storage/note_title.h"
#include "tabs/find_bar.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Dynamic property on each pane holding the id its tab was given; note_id_at reads it, while
// index_of_note asks the pane itself which note it shows.
const char *const recorded_id_property = "tab_note_id";

// Text of a tab with no note, and the tooltip for an empty id.
const QString no_note = QStringLiteral("Sin nota");

bool is_at_or_below(const QString &id, const QString &ancestor)
{
    return Workspace::is_at_or_below(id, ancestor);
}

} // namespace

TabbedEditorArea::TabbedEditorArea(Workspace &workspace, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
{
    setAccessibleName(QStringLiteral("Área de edición"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tab_widget = new QTabWidget(this);
    m_tab_widget->setAccessibleName(QStringLiteral("Pestañas de notas"));
    m_tab_widget->tabBar()->setAccessibleName(QStringLiteral("Barra de pestañas"));
    m_tab_widget->setTabsClosable(false);
    m_tab_widget->setMovable(true);
    m_tab_widget->setDocumentMode(true);
    // In document mode the bar draws a base line from the palette, a light
    // stroke under the tabs of a dark theme; the tabs' own border is enough.
    m_tab_widget->tabBar()->setDrawBase(false);
    layout->addWidget(m_tab_widget);
    // A middle click on a tab closes it, as in a browser.
    m_tab_widget->tabBar()->installEventFilter(this);
    // The area is the bar's scope, so F3 and Shift+F3 work in any tab.
    m_find_bar = new FindBar(*this, this);
    connect(m_find_bar, &FindBar::status_message, this, &TabbedEditorArea::status_message);
    m_find_action = new QAction(QStringLiteral("Buscar en la nota"), this);
    m_find_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_find_action, &QAction::triggered, m_find_bar, [this] { m_find_bar->open(FindBar::Mode::Find); });
    m_replace_action = new QAction(QStringLiteral("Reemplazar"), this);
    m_replace_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(m_replace_action, &QAction::triggered, m_find_bar, [this] { m_find_bar->open(FindBar::Mode::Replace); });
    // Window-wide, as the window's other commands: the keys work from the
    // sidebar too, and the menu shows these same actions.
    addActions({m_find_action, m_replace_action});
    // The first tab is made before place_find_bar, so the bar goes straight into its pane.
    create_new_tab(no_note);
    place_find_bar();
    connect(&workspace, &Workspace::note_forgotten, this, &TabbedEditorArea::forget_note);
    // Slots run in connection order, so the bar already follows the new tab's editor when
    // current_note_changed goes out.
    connect(m_tab_widget, &QTabWidget::currentChanged, this, &TabbedEditorArea::place_find_bar);
    connect(m_tab_widget, &QTabWidget::currentChanged, this, &TabbedEditorArea::current_note_changed);
}

// A pane with a box layout takes the bar at the top, unless it already holds it; with no pane or
// no box layout the bar returns to this area, hidden.
void TabbedEditorArea::place_find_bar()
{
    // Inside the pane, above its title and editor: under the tab strip of
    // the tab widget, which has no place of its own for it. Taken out of a
    // pane, a widget is hidden; the bar shows again when it was open.
    EditorArea *pane = get_current_editor();
    auto *pane_layout = pane ? qobject_cast<QBoxLayout *>(pane->layout()) : nullptr;
    if (pane_layout && m_find_bar->parentWidget() != pane)
        pane_layout->insertWidget(0, m_find_bar);
    else if (!pane_layout)
        m_find_bar->setParent(this);
    m_find_bar->set_editor(pane ? pane->text_editor() : nullptr);
    m_find_bar->setVisible(pane_layout && m_find_bar->is_open());
}

// For example "work/plan.md" becomes "work / plan", and "work\plan.md" gives the same once its
// backslash is turned into a slash.
QString TabbedEditorArea::tooltip_for(const QString &note_id)
{
    if (note_id.isEmpty())
        return no_note;
    QString path = note_id.endsWith(QLatin1String(".md")) ? note_id.chopped(3) : note_id;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/')).join(QStringLiteral(" / "));
}

bool TabbedEditorArea::ask_replace_outside_change(QWidget *parent, const QString &title)
{
    return ModernConfirm::show(parent, QStringLiteral("Cambios externos"),
                               QStringLiteral("«%1» cambió fuera de Nodra después de abrirla.\n"
                                              "¿Reemplazar esa versión con la que tienes abierta?")
                                   .arg(title),
                               QStringLiteral("Reemplazar"), QStringLiteral("Cancelar"), ButtonRole::Danger);
}

// Panes made after a theme was chosen get it here, so every tab matches; before any theme, panes
// keep their own look.
EditorArea *TabbedEditorArea::create_new_tab(const QString &text, const QString &note_id, int index)
{
    auto *pane = new EditorArea(m_workspace, m_tab_widget);
    // The pane is the dialog's parent, so the question shows over the tab that asks it.
    pane->confirm_replace = [pane](const QString &title) { return ask_replace_outside_change(pane, title); };
    pane->setProperty(recorded_id_property, note_id);
    if (!m_theme.isEmpty())
        pane->switch_theme(m_theme, m_theme_text_color, m_theme_global_bg);
    connect(pane, &EditorArea::status_message, this, &TabbedEditorArea::status_message);
    connect(pane->text_editor(), &NoteEditor::read_only_changed, this, &TabbedEditorArea::read_only_changed);
    connect(pane->text_editor(), &NoteEditor::note_link_activated, this, &TabbedEditorArea::note_link_activated);
    // The source is called for a snapshot each time the editor wants one, not once here.
    pane->text_editor()->set_link_source([workspace = &m_workspace] { return workspace->links().shared_snapshot(); });
    // A rename or move of the note shown: the tab is named after it.
    connect(pane, &EditorArea::note_id_changed, this, [this, pane](const QString &moved) {
        const int at = m_tab_widget->indexOf(pane);
        if (at >= 0)
            set_tab(at, NoteTitle::of(moved), moved);
        if (pane == get_current_editor())
            Q_EMIT current_note_changed();
    });
    connect(pane, &EditorArea::note_loaded, this, [this, pane] {
        if (pane == get_current_editor())
            Q_EMIT current_note_changed();
    });
    const int at = m_tab_widget->insertTab(index, pane, text);
    m_tab_widget->setTabToolTip(at, tooltip_for(note_id));
    // The close button needs the index insertTab returned.
    install_close_button(at);
    update_tab_visibility();
    return pane;
}

void TabbedEditorArea::install_close_button(int index)
{
    auto *button = new QPushButton(QStringLiteral("×"));
    button->setAccessibleName(QStringLiteral("Cerrar pestaña"));
    button->setToolTip(QStringLiteral("Cerrar pestaña"));
    button->setFixedSize(18, 18);
    button->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; border-radius: 9px; background: transparent; color: #888; padding: 0px; }"
        "QPushButton:hover { background: rgba(239, 68, 68, 0.2); color: #ef4444; }"
        "QPushButton:pressed { background: rgba(239, 68, 68, 0.3); }"));
    // The button does not keep its index, since moving and closing tabs shift indices;
    // on_close_button looks it up when pressed.
    connect(button, &QPushButton::clicked, this, &TabbedEditorArea::on_close_button);
    m_tab_widget->tabBar()->setTabButton(index, QTabBar::RightSide, button);
}

void TabbedEditorArea::on_close_button()
{
    // The tab the button sits on now: dragging and closing move tabs.
    const QObject *button = sender();
    QTabBar *bar = m_tab_widget->tabBar();
    for (int index = 0; index < bar->count(); ++index) {
        if (bar->tabButton(index, QTabBar::RightSide) == button) {
            close_tab(index);
            return;
        }
    }
}

// Text, tooltip and recorded id are always set together, so the three never disagree.
void TabbedEditorArea::set_tab(int index, const QString &text, const QString &note_id)
{
    m_tab_widget->setTabText(index, text);
    m_tab_widget->setTabToolTip(index, tooltip_for(note_id));
    m_tab_widget->widget(index)->setProperty(recorded_id_property, note_id);
}

// Compares against the note the pane has loaded; a pane with no note never matches.
int TabbedEditorArea::index_of_note(const QString &note_id) const
{
    for (int index = 0; index < m_tab_widget->count(); ++index) {
        if (editor_at(index)->current_note_id() == note_id)
            return index;
    }
    return -1;
}

bool TabbedEditorArea::bring_forward(const QString &note_id)
{
    const int index = index_of_note(note_id);
    if (index < 0)
        return false;
    m_tab_widget->setCurrentIndex(index);
    return true;
}

// The tab's text comes from the given title, else from the id, else it is "Nueva nota"; a folder
// is never brought forward, so each opening of one gets a new tab.
void TabbedEditorArea::open_note_in_new_tab(const QString &note_id, bool is_folder, const std::optional<QString> &title)
{
    // A second tab on the same note would hold a second copy of it.
    if (!is_folder && bring_forward(note_id))
        return;
    const QString shown = title ? *title : (note_id.isEmpty() ? QString() : NoteTitle::of(note_id));
    EditorArea *pane = create_new_tab(shown.isEmpty() ? QStringLiteral("Nueva nota") : NoteTitle::of(shown), note_id);
    if (!note_id.isEmpty())
        pane->load_note(note_id, is_folder, shown);
    m_tab_widget->setCurrentIndex(m_tab_widget->count() - 1);
    pane->text_editor()->setFocus();
}

// Without a current pane the note opens in a new tab instead; a note already open elsewhere only
// brings that tab forward.
void TabbedEditorArea::open_note_in_current_tab(const QString &note_id, bool is_folder,
                                                const std::optional<QString> &title)
{
    EditorArea *pane = get_current_editor();
    if (!pane || (!is_folder && bring_forward(note_id))) {
        if (!pane)
            open_note_in_new_tab(note_id, is_folder, title);
        return;
    }
    const QString shown = title ? *title : (note_id.isEmpty() ? QString() : NoteTitle::of(note_id));
    set_tab(m_tab_widget->currentIndex(), shown.isEmpty() ? no_note : NoteTitle::of(shown), note_id);
    // An empty id renames the tab to "Sin nota" but loads nothing.
    if (!note_id.isEmpty())
        pane->load_note(note_id, is_folder, shown);
}

void TabbedEditorArea::load_note(const QString &note_id, bool is_folder, const std::optional<QString> &title)
{
    open_note_in_current_tab(note_id, is_folder, title);
}

// The title is the id's last segment: "a/b/c.md" gives "c.md", turned into a tab name later by
// NoteTitle::of.
void TabbedEditorArea::open_from_tree(const QString &note_id, bool is_folder, const QString &)
{
    if (!is_folder && bring_forward(note_id)) {
        AppSettings::set_last_note_for_vault(m_workspace.vault_path(), note_id);
        return;
    }
    const QString title = note_id.section(QLatin1Char('/'), -1);
    EditorArea *pane = get_current_editor();
    // The shown note is saved before anything replaces it; with no pane the outcome is NoNote.
    const EditorArea::SaveOutcome outcome = pane ? pane->save() : EditorArea::SaveOutcome::NoNote;
    if (EditorArea::keeps_edits(outcome)) {
        // Loading over the tab would throw away edits that exist nowhere else.
        open_note_in_new_tab(note_id, is_folder, title);
        Q_EMIT status_message(
            QStringLiteral("La nota anterior tiene cambios sin guardar: se abrió la nueva en otra pestaña."), 6000);
    } else {
        load_note(note_id, is_folder, title);
    }
    // The vault's last note is remembered in both branches, but only for notes, never folders.
    if (!is_folder)
        AppSettings::set_last_note_for_vault(m_workspace.vault_path(), note_id);
}

// The last tab and indices out of range are never closed; a save that keeps edits leaves the tab
// open.
void TabbedEditorArea::close_tab(int index)
{
    if (m_tab_widget->count() < 2 || index < 0 || index >= m_tab_widget->count())
        return;
    EditorArea *pane = editor_at(index);
    const EditorArea::SaveOutcome outcome = pane->save();
    if (EditorArea::keeps_edits(outcome))
        return; // its edits exist nowhere else
    m_tab_widget->removeTab(index);
    // The note is no longer open: opening it again must find it closed,
    // though the pane itself goes later.
    pane->clear();
    // Deletion waits for the event loop, so the pane outlives the call that led here.
    pane->deleteLater();
    update_tab_visibility();
}

// The last tab is never removed: if it shows a note, that note is saved and the tab emptied
// instead. No currentChanged fires then, so current_note_changed is sent by hand.
void TabbedEditorArea::close_current_tab()
{
    const int index = m_tab_widget->currentIndex();
    if (m_tab_widget->count() > 1) {
        close_tab(index);
        return;
    }
    EditorArea *pane = get_current_editor();
    if (!pane || note_id_at(index).isEmpty())
        return;
    if (EditorArea::keeps_edits(pane->save()))
        return;
    pane->clear();
    set_tab(index, no_note, QString());
    Q_EMIT current_note_changed();
}

void TabbedEditorArea::cycle_tabs(int step)
{
    const int count = m_tab_widget->count();
    if (count < 2)
        return;
    // Adding count keeps the index from going negative: with 3 tabs at index 0 and step -1, (0 -
    // 1) % 3 is -1, and (-1 + 3) % 3 is 2, the last tab.
    m_tab_widget->setCurrentIndex(((m_tab_widget->currentIndex() + step) % count + count) % count);
    if (NoteEditor *editor = text_editor())
        editor->setFocus();
}

bool TabbedEditorArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tab_widget->tabBar() && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::MiddleButton) {
            // tabAt gives -1 off any tab; the release then goes on to the tab bar as usual.
            const int index = m_tab_widget->tabBar()->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                close_tab(index);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TabbedEditorArea::update_tab_visibility()
{
    // A single tab cannot be closed, so its strip stays hidden.
    m_tab_widget->tabBar()->setVisible(m_tab_widget->count() > 1);
}

std::optional<QString> TabbedEditorArea::save_current_note()
{
    EditorArea *pane = get_current_editor();
    return pane ? pane->save_current_note() : std::nullopt;
}

bool TabbedEditorArea::save_all()
{
    bool all_safe = true;
    for (int index = 0; index < m_tab_widget->count(); ++index) {
        // Each tab is saved even after one fails, since save runs before the && is evaluated.
        const EditorArea::SaveOutcome outcome = editor_at(index)->save();
        all_safe = all_safe && !EditorArea::keeps_edits(outcome);
    }
    return all_safe;
}

EditorArea *TabbedEditorArea::get_current_editor() const
{
    // Null when there is no tab or the page is not an EditorArea.
    return qobject_cast<EditorArea *>(m_tab_widget->currentWidget());
}

EditorArea *TabbedEditorArea::editor_at(int index) const
{
    return qobject_cast<EditorArea *>(m_tab_widget->widget(index));
}

int TabbedEditorArea::count() const
{
    return m_tab_widget->count();
}

QString TabbedEditorArea::current_note_id() const
{
    return note_id_at(m_tab_widget->currentIndex());
}

QString TabbedEditorArea::note_id_at(int index) const
{
    const QWidget *pane = m_tab_widget->widget(index);
    // An index out of range has no widget and gives an empty id.
    return pane ? pane->property(recorded_id_property).toString() : QString();
}

NoteEditor *TabbedEditorArea::text_editor() const
{
    const EditorArea *pane = get_current_editor();
    return pane ? pane->text_editor() : nullptr;
}

void TabbedEditorArea::clear()
{
    if (EditorArea *pane = get_current_editor())
        pane->clear();
}

void TabbedEditorArea::attach_file()
{
    if (EditorArea *pane = get_current_editor())
        pane->attach_file();
}

void TabbedEditorArea::switch_theme(const QString &theme, const std::optional<QString> &text_color,
                                    const std::optional<QString> &global_bg)
{
    // Kept for the panes create_new_tab makes later.
    m_theme = theme;
    m_theme_text_color = text_color;
    m_theme_global_bg = global_bg;
    for (int index = 0; index < m_tab_widget->count(); ++index)
        editor_at(index)->switch_theme(theme, text_color, global_bg);
}

void TabbedEditorArea::follow_note_id(const QString &old_id, const QString &new_id)
{
    for (int index = 0; index < m_tab_widget->count(); ++index) {
        const QString recorded = note_id_at(index);
        if (recorded.isEmpty() || !is_at_or_below(recorded, old_id))
            continue;
        // With old "a" and new "b", recorded "a/x.md" becomes "b" followed by "/x.md", that is
        // "b/x.md".
        const QString moved = new_id + recorded.mid(old_id.size());
        // A folder page keeps the folder's name as its text.
        set_tab(index, NoteTitle::of(moved), moved);
    }
}

// Runs on the workspace's note_forgotten; a tab is emptied, not closed, when the note it shows or
// its recorded id is the forgotten one or lies below it.
void TabbedEditorArea::forget_note(const QString &note_id)
{
    for (int index = 0; index < m_tab_widget->count(); ++index) {
        const QString recorded = note_id_at(index);
        EditorArea *pane = editor_at(index);
        const bool shown = pane->current_note_id() && is_at_or_below(*pane->current_note_id(), note_id);
        if (shown || (!recorded.isEmpty() && is_at_or_below(recorded, note_id))) {
            pane->clear();
            set_tab(index, no_note, QString());
        }
    }
}
