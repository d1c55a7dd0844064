#pragma once

#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

// The decisions the start-up sequence takes, as plain functions so they can
// be checked without starting the program.
namespace StartupRules {

// The splash stays on screen at least this long.
constexpr std::chrono::milliseconds minimum_splash_time{1500};

// A remembered vault is used only when it names an existing folder.
bool is_usable_vault_path(const QString &path);

// The name the splash announces: the last component of the remembered note
// for this vault, else of the last opened note, else "contenido".
QString splash_note_name(const QString &last_note_for_vault, const QString &last_opened_note);

// How long to keep the splash up once the window is ready, in whole
// milliseconds (truncated), never below zero.
int remaining_wait_ms(std::chrono::nanoseconds since_splash_shown);

// "nodra_draft_" + the first 8 lower-case hex digits of the UUID.
QString draft_folder_name(const QUuid &uuid);

// Creates a new draft vault under the system's temporary folder and returns
// its path; on failure returns no value and puts the reason in `error`.
std::optional<QString> create_draft_vault(QString &error, const QUuid &uuid = QUuid::createUuid());

} // namespace StartupRules
