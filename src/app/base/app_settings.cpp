/*
 * Each accessor reads or writes one key through a freshly built QSettings, which takes its storage
 * from the application's organisation and name. No settings object is kept between calls.
 */
#include "base/app_settings.h"

#include <QSettings>

namespace AppSettings {

namespace {

// A missing key yields the fallback, which is an empty string by default, so unset colours and
// paths come back empty.
QString text(const QString &key, const QString &fallback = QString())
{
    return QSettings().value(key, fallback).toString();
}

void store(const QString &key, const QString &value)
{
    QSettings().setValue(key, value);
}

const QString theme_key = QStringLiteral("theme");
const QString last_vault_key = QStringLiteral("last_vault_path");
const QString last_note_prefix = QStringLiteral("last_note_");
const QString last_opened_key = QStringLiteral("last_opened_note");
const QString editor_bg_key = QStringLiteral("theme_custom_editor_bg");
const QString sidebar_bg_key = QStringLiteral("theme_custom_sidebar_bg");
const QString text_color_key = QStringLiteral("theme_custom_text_color");
const QString global_bg_key = QStringLiteral("theme_custom_global_bg");
const QString spelling_key = QStringLiteral("spelling_enabled");

} // namespace

QString theme()
{
    return text(theme_key, QStringLiteral("Dark"));
}

QString last_vault_path()
{
    return text(last_vault_key);
}

void set_last_vault_path(const QString &path)
{
    store(last_vault_key, path);
}

// The vault path is appended to the prefix, so each vault has its own key and two vaults never
// share a remembered note.
QString last_note_for_vault(const QString &vault_path)
{
    return text(last_note_prefix + vault_path);
}

void set_last_note_for_vault(const QString &vault_path, const QString &note_id)
{
    store(last_note_prefix + vault_path, note_id);
}

QString last_opened_note()
{
    return text(last_opened_key);
}

bool spelling_enabled()
{
    // The value is stored as a bool, and a missing key reads as true.
    return QSettings().value(spelling_key, true).toBool();
}

void set_spelling_enabled(bool enabled)
{
    QSettings().setValue(spelling_key, enabled);
}

CustomColors custom_colors()
{
    return {text(editor_bg_key), text(sidebar_bg_key), text(text_color_key), text(global_bg_key)};
}

// All four colours are written on every call, so an empty colour overwrites an earlier custom one.
void set_theme_settings(const QString &theme, const CustomColors &colors)
{
    store(theme_key, theme);
    store(editor_bg_key, colors.editor_bg);
    store(sidebar_bg_key, colors.sidebar_bg);
    store(text_color_key, colors.text_color);
    store(global_bg_key, colors.global_bg);
}

} // namespace AppSettings
