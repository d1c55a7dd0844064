#include "window/ui_actions.h"

#include "base/app_settings.h"
#include "base/log_line.h"
#include "tabs/tabbed_editor_area.h"

#include <QMenuBar>

UiActionsMixin::UiActionsMixin(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

QMenuBar *UiActionsMixin::create_menus()
{
    // Parented to the window but never placed in it: the title bar shows its
    // menus as a pop-up.
    auto *menu_bar = new QMenuBar(m_window);
    menu_bar->setVisible(false);
    return menu_bar;
}

void UiActionsMixin::set_targets(TabbedEditorArea *tabs, std::function<QString()> vault_path)
{
    m_tabs = tabs;
    m_vault_path = std::move(vault_path);
}

void UiActionsMixin::on_sidebar_note_selected(const QString &note_id, bool is_folder, const QString &)
{
    if (!m_tabs)
        return;
    const QString title = note_id.section(QLatin1Char('/'), -1);
    EditorArea *pane = m_tabs->get_current_editor();
    const EditorArea::SaveOutcome outcome = pane ? pane->save() : EditorArea::SaveOutcome::NoNote;
    if (outcome == EditorArea::SaveOutcome::Failed || outcome == EditorArea::SaveOutcome::Refused) {
        // Loading over the tab would throw away edits that exist nowhere else.
        m_tabs->open_note_in_new_tab(note_id, is_folder, title);
        Q_EMIT status_message(
            QStringLiteral("La nota anterior tiene cambios sin guardar: se abrió la nueva en otra pestaña."), 6000);
    } else {
        m_tabs->load_note(note_id, is_folder, title);
    }
    if (!is_folder && m_vault_path)
        AppSettings::set_last_note_for_vault(m_vault_path(), note_id);
}

void UiActionsMixin::on_sidebar_action(const QString &action, const QString &note_id)
{
    if (action == QLatin1String("note_deleted")) {
        if (m_tabs)
            m_tabs->forget_note(note_id);
        return;
    }
    log_line(QStringLiteral("DEBUG: sidebar action %1 for %2").arg(action, note_id));
}

void UiActionsMixin::on_editor_status(const QString &text, int timeout)
{
    Q_EMIT status_message(text, std::max(timeout, 0));
}
