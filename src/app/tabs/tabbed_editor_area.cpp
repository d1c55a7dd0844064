#include "tabs/tabbed_editor_area.h"

#include "editor/note_editor.h"
#include "tabs/title_editor.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const char *const recorded_id_property = "tab_note_id";

const QString no_note = QStringLiteral("Sin nota");

// `id` is `ancestor` itself or lies below it.
bool is_at_or_below(const QString &id, const QString &ancestor)
{
    return id == ancestor || id.startsWith(ancestor + QLatin1Char('/'));
}

} // namespace

TabbedEditorArea::TabbedEditorArea(FileManager *file_manager, QWidget *parent)
    : QWidget(parent)
    , m_fm(file_manager)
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
    layout->addWidget(m_tab_widget);
    create_new_tab(no_note);
}

QString TabbedEditorArea::tab_text(const QString &title)
{
    return title.endsWith(QLatin1String(".md")) ? title.chopped(3) : title;
}

QString TabbedEditorArea::tooltip_for(const QString &note_id)
{
    if (note_id.isEmpty())
        return no_note;
    QString path = note_id.endsWith(QLatin1String(".md")) ? note_id.chopped(3) : note_id;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/')).join(QStringLiteral(" / "));
}

QString TabbedEditorArea::title_for(const QString &note_id)
{
    return tab_text(note_id.section(QLatin1Char('/'), -1));
}

void TabbedEditorArea::set_recovery_writer(std::shared_ptr<RecoveryWriter> writer)
{
    m_recovery = std::move(writer);
    for (int i = 0; i < count(); ++i)
        editor_at(i)->set_recovery_writer(m_recovery);
}

EditorArea *TabbedEditorArea::create_new_tab(const QString &text, const QString &note_id)
{
    auto *pane = new EditorArea(m_fm, m_tab_widget);
    pane->set_recovery_writer(m_recovery);
    pane->setProperty(recorded_id_property, note_id);
    if (!m_theme.isEmpty())
        pane->switch_theme(m_theme, m_theme_text_color, m_theme_global_bg);
    connect(pane, &EditorArea::status_message, this, &TabbedEditorArea::status_message);
    connect(pane->text_editor(), &NoteEditor::read_only_changed, this, &TabbedEditorArea::read_only_changed);
    const int index = m_tab_widget->addTab(pane, text);
    m_tab_widget->setTabToolTip(index, tooltip_for(note_id));
    install_close_button(index);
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

void TabbedEditorArea::set_tab(int index, const QString &text, const QString &note_id)
{
    m_tab_widget->setTabText(index, text);
    m_tab_widget->setTabToolTip(index, tooltip_for(note_id));
    m_tab_widget->widget(index)->setProperty(recorded_id_property, note_id);
}

void TabbedEditorArea::open_note_in_new_tab(const QString &note_id, bool is_folder, const std::optional<QString> &title)
{
    const QString shown = title ? *title : (note_id.isEmpty() ? QString() : title_for(note_id));
    EditorArea *pane = create_new_tab(shown.isEmpty() ? QStringLiteral("Nueva nota") : tab_text(shown), note_id);
    if (!note_id.isEmpty())
        pane->load_note(note_id, is_folder, shown);
    m_tab_widget->setCurrentIndex(m_tab_widget->count() - 1);
    pane->text_editor()->setFocus();
}

void TabbedEditorArea::open_note_in_current_tab(const QString &note_id, bool is_folder,
                                                const std::optional<QString> &title)
{
    EditorArea *pane = get_current_editor();
    if (!pane) {
        open_note_in_new_tab(note_id, is_folder, title);
        return;
    }
    const QString shown = title ? *title : (note_id.isEmpty() ? QString() : title_for(note_id));
    set_tab(m_tab_widget->currentIndex(), shown.isEmpty() ? no_note : tab_text(shown), note_id);
    if (!note_id.isEmpty())
        pane->load_note(note_id, is_folder, shown);
}

void TabbedEditorArea::load_note(const QString &note_id, bool is_folder, const std::optional<QString> &title)
{
    open_note_in_current_tab(note_id, is_folder, title);
}

void TabbedEditorArea::close_tab(int index)
{
    if (m_tab_widget->count() < 2 || index < 0 || index >= m_tab_widget->count())
        return;
    EditorArea *pane = editor_at(index);
    const EditorArea::SaveOutcome outcome = pane->save();
    if (EditorArea::keeps_edits(outcome))
        return; // its edits exist nowhere else
    m_tab_widget->removeTab(index);
    pane->deleteLater();
    update_tab_visibility();
}

void TabbedEditorArea::update_tab_visibility()
{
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
        const EditorArea::SaveOutcome outcome = editor_at(index)->save();
        all_safe = all_safe && !EditorArea::keeps_edits(outcome);
    }
    return all_safe;
}

EditorArea *TabbedEditorArea::get_current_editor() const
{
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
    return pane ? pane->property(recorded_id_property).toString() : QString();
}

NoteEditor *TabbedEditorArea::text_editor() const
{
    const EditorArea *pane = get_current_editor();
    return pane ? pane->text_editor() : nullptr;
}

TitleEditor *TabbedEditorArea::title_edit() const
{
    const EditorArea *pane = get_current_editor();
    return pane ? pane->title_edit() : nullptr;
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

void TabbedEditorArea::set_file_manager(FileManager *file_manager)
{
    m_fm = file_manager;
    // Tabs named notes of the other vault: one empty tab is what is left.
    while (m_tab_widget->count() > 1) {
        QWidget *pane = m_tab_widget->widget(m_tab_widget->count() - 1);
        m_tab_widget->removeTab(m_tab_widget->count() - 1);
        pane->deleteLater();
    }
    editor_at(0)->set_file_manager(file_manager);
    set_tab(0, no_note, QString());
    update_tab_visibility();
}

void TabbedEditorArea::switch_theme(const QString &theme, const std::optional<QString> &text_color,
                                    const std::optional<QString> &global_bg)
{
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
        const QString moved = new_id + recorded.mid(old_id.size());
        EditorArea *pane = editor_at(index);
        // A folder page keeps the folder's name as its text.
        const bool shows_note = pane->current_note_id().has_value();
        set_tab(index, shows_note ? title_for(moved) : tab_text(moved.section(QLatin1Char('/'), -1)), moved);
        if (pane->current_note_id() && is_at_or_below(*pane->current_note_id(), old_id))
            pane->follow_note_id(new_id + pane->current_note_id()->mid(old_id.size()));
    }
}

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
