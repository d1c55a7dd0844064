#include "ui/ui_state.h"

#include "storage/config_manager.h"
#include "storage/file_manager.h"
#include "ui/main_window.h"
#include "ui/sidebar.h"

#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <iostream>

MainWindow &UiStateMixin::self()
{
    return static_cast<MainWindow &>(*this);
}

void UiStateMixin::restore_state()
{
    MainWindow &window = self();
    const QByteArray geometry = window.config_manager->get_window_geometry();
    const QByteArray state = window.config_manager->get_window_state();
    if (!geometry.isEmpty())
        window.restoreGeometry(geometry);
    else if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    if (!state.isEmpty())
        window.restoreState(state);
}

void UiStateMixin::save_window_state()
{
    MainWindow &window = self();
    // No tab holds a note yet: the id of the current tab's note goes here.
    const std::optional<QString> current_note_id;
    window.config_manager->set_window_state(window.saveGeometry(), window.saveState(), current_note_id);
}

void UiStateMixin::preload_initial_state()
{
    MainWindow &window = self();
    const QString last = window.config_manager->get(QStringLiteral("last_opened_note"), QString()).value_or(QString());
    if (!last.isEmpty() && window.fm->file_exists(last)) {
        std::cout << "DEBUG: Found last note: " << last.toStdString() << ". Starting preload..." << std::endl;
        start_preload(last);
        return;
    }

    std::cout << "DEBUG: Last note '" << last.toStdString() << "' not found. Searching for fallback..." << std::endl;
    if (const std::optional<QString> fallback = window.fm->find_first_note()) {
        std::cout << "DEBUG: Found fallback note: " << fallback->toStdString() << ". Preloading..." << std::endl;
        start_preload(*fallback);
        return;
    }
    std::cout << "DEBUG: No notes found in vault. Ready immediately." << std::endl;
    Q_EMIT window.ready();
}

void UiStateMixin::start_preload(const QString &note_id)
{
    MainWindow &window = self();
    // The editor tabs load the note here and report back through
    // _on_preload_finished once it is on screen.
    m_preloaded_note_id = note_id;
    window.editor_placeholder->setText(note_id.section(QLatin1Char('/'), -1));
    QTimer::singleShot(0, &window, [this] { _on_preload_finished(true); });
}

void UiStateMixin::_on_preload_finished(bool)
{
    MainWindow &window = self();
    // The current tab's note id is the one to select once tabs exist.
    if (!m_preloaded_note_id.isEmpty()) {
        // Blocked, so selecting the row does not load the note a second time.
        const QSignalBlocker blocker(window.sidebar);
        window.sidebar->select_note(m_preloaded_note_id);
    }
    Q_EMIT window.ready();
}
