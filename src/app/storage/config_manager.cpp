#include "storage/config_manager.h"

#include "base/log_line.h"
#include "storage/atomic_write.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

struct ConfigManager::Data
{
    Json object = Json::object();
};

namespace {

void set_member(Json &object, const QString &key, const std::optional<QString> &value)
{
    object[key.toStdString()] = value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

ConfigManager::ConfigManager(const QString &vault_root)
    : m_data(std::make_unique<Data>())
    , m_config_path(vault_root + QStringLiteral("/config.json"))
{
    load_config();
}

ConfigManager::~ConfigManager() = default;

ConfigItems ConfigManager::load_config()
{
    m_data->object = Json::object();
    m_unparsed = false;
    if (QFileInfo::exists(m_config_path)) {
        QFile file(m_config_path);
        if (!file.open(QIODevice::ReadOnly)) {
            log_line(QStringLiteral("Error loading config: %1").arg(file.errorString()));
        } else {
            const QByteArray bytes = file.readAll();
            try {
                Json parsed = Json::parse(bytes.cbegin(), bytes.cend());
                if (parsed.is_object()) {
                    m_data->object = std::move(parsed);
                } else {
                    log_line(QStringLiteral("Error loading config: the top level is not a JSON object"));
                    m_unparsed = true;
                }
            } catch (const Json::exception &error) {
                log_line(QStringLiteral("Error loading config: %1").arg(QString::fromUtf8(error.what())));
                m_unparsed = true;
            }
        }
    }

    ConfigItems items;
    for (const auto &[key, value] : m_data->object.items()) {
        items.append({QString::fromStdString(key),
                      value.is_string() ? std::optional<QString>(QString::fromStdString(value.get<std::string>()))
                                        : std::nullopt});
    }
    return items;
}

std::optional<QString> ConfigManager::get(const QString &key, const std::optional<QString> &fallback) const
{
    const auto found = m_data->object.find(key.toStdString());
    if (found == m_data->object.end())
        return fallback;
    if (!found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

bool ConfigManager::save_config()
{
    // The file that could not be read may hold the user's theme and colours:
    // it is kept aside before the first save replaces it.
    if (m_unparsed) {
        // An older copy is never replaced: the next free name is taken.
        QString backup = m_config_path + QStringLiteral(".bak");
        for (int n = 2; QFileInfo::exists(backup); ++n)
            backup = m_config_path + QStringLiteral(".bak.%1").arg(n);
        QFile original(m_config_path);
        QString error;
        if (!original.open(QIODevice::ReadOnly) || !write_file_atomically(backup, original.readAll(), error)) {
            log_line(QStringLiteral("Error saving config: could not keep the unreadable file as %1: %2")
                         .arg(backup, error.isEmpty() ? original.errorString() : error));
            return false;
        }
        log_line(QStringLiteral("WARNING: config.json could not be read; the old file was kept as %1").arg(backup));
        m_unparsed = false;
    }
    // Indent 4, ASCII only (\u00e9, surrogate pairs), no final newline.
    const std::string text = m_data->object.dump(4, ' ', true, Json::error_handler_t::replace);
    QString error;
    if (!write_file_atomically(m_config_path, QByteArray::fromStdString(text), error)) {
        log_line(QStringLiteral("Error saving config: %1").arg(error));
        return false;
    }
    return true;
}

bool ConfigManager::save_config(const QString &key, const std::optional<QString> &value)
{
    set_member(m_data->object, key, value);
    return save_config();
}

bool ConfigManager::save_config(const ConfigItems &items)
{
    for (const auto &[key, value] : items)
        set_member(m_data->object, key, value);
    return save_config();
}

void ConfigManager::set_window_state(const QByteArray &geometry, const QByteArray &state)
{
    save_config(ConfigItems{{QStringLiteral("window_geometry"), QString::fromLatin1(geometry.toHex())},
                            {QStringLiteral("window_state"), QString::fromLatin1(state.toHex())}});
}

void ConfigManager::set_window_state(const QByteArray &geometry, const QByteArray &state,
                                     const std::optional<QString> &last_note_id)
{
    save_config(ConfigItems{{QStringLiteral("window_geometry"), QString::fromLatin1(geometry.toHex())},
                            {QStringLiteral("window_state"), QString::fromLatin1(state.toHex())},
                            {QStringLiteral("last_note_id"), last_note_id}});
}

QByteArray ConfigManager::get_window_geometry() const
{
    return QByteArray::fromHex(get(QStringLiteral("window_geometry")).value_or(QString()).toLatin1());
}

QByteArray ConfigManager::get_window_state() const
{
    return QByteArray::fromHex(get(QStringLiteral("window_state")).value_or(QString()).toLatin1());
}
