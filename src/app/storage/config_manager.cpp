#include "storage/config_manager.h"

#include "base/log_line.h"
#include "storage/atomic_write.h"
#include "storage/file_name_codec.h"
#include "storage/system_error_text.h"
#include "storage/temporary_file.h"
#include "storage/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

struct ConfigManager::Data
{
    Json object = Json::object();
};

namespace {

// How deep arrays and objects nest, strings skipped; counted without recursion.
int nesting_depth(const std::string &bytes)
{
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

bool exists_as_entry(const QString &path)
{
    struct stat info;
    return ::lstat(FileNameCodec::encode(path).c_str(), &info) == 0;
}

void set_member(Json &object, const QString &key, const std::optional<QString> &value)
{
    object[key.toStdString()] = value ? Json(value->toStdString()) : Json(nullptr);
}

const std::string open_tabs_key = "open_tabs";
const std::string current_tab_key = "current_tab";
const std::string sidebar_width_key = "sidebar_width";

// A whole number from 0 to INT_MAX, or no value (a fraction, a string, a
// negative or too large a number).
std::optional<int> count_value(const Json &value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        return number <= std::uint64_t(std::numeric_limits<int>::max()) ? std::optional<int>(int(number))
                                                                        : std::nullopt;
    }
    const auto number = value.get<std::int64_t>();
    return number >= 0 && number <= std::numeric_limits<int>::max() ? std::optional<int>(int(number)) : std::nullopt;
}

std::optional<int> count_member(const Json &object, const std::string &key)
{
    const auto found = object.find(key);
    return found == object.end() ? std::nullopt : count_value(*found);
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
    if (const std::optional<QString> problem = read_object()) {
        log_line(QStringLiteral("Error loading config: %1; a new one replaces it at the next save").arg(*problem));
        m_unparsed = true;
    }

    ConfigItems items;
    for (const auto &[key, value] : m_data->object.items()) {
        items.append({QString::fromStdString(key),
                      value.is_string() ? std::optional<QString>(QString::fromStdString(value.get<std::string>()))
                                        : std::nullopt});
    }
    return items;
}

std::optional<QString> ConfigManager::read_object()
{
    const std::string path = FileNameCodec::encode(m_config_path);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt; // none yet
    // Only a regular file of the vault is read: a link could lead out of
    // it (its text would end up in the vault), a pipe or a device would
    // block the start. A link within the vault is read and replaced by a
    // regular file at the next save.
    std::string readable = path;
    if (S_ISLNK(info.st_mode)) {
        char *target = ::realpath(path.c_str(), nullptr);
        const std::string resolved = target ? std::string(target) : std::string();
        std::free(target);
        char *root = ::realpath(folder_of(path).c_str(), nullptr);
        const std::string vault = root ? std::string(root) + '/' : std::string();
        std::free(root);
        if (resolved.empty() || vault.empty() || !resolved.starts_with(vault))
            return QStringLiteral("config.json es un enlace que lleva fuera de la bóveda");
        readable = resolved;
    } else if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("config.json no es un archivo normal");
    }
    // The size of what is read, a link's target included, before reading it.
    struct stat target;
    if (::stat(readable.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_size > max_config_bytes)
        return QStringLiteral("config.json ocupa más de %1 bytes").arg(max_config_bytes);

    std::string bytes;
    int error = 0;
    if (!read_whole_file(readable, bytes, error))
        return system_error_text(error);
    if (bytes.size() > std::size_t(max_config_bytes))
        return QStringLiteral("config.json ocupa más de %1 bytes").arg(max_config_bytes);
    // The parser keeps its own stack, but what is nested deeper than any
    // setting ever is has no use here and would be costly to keep and write.
    if (nesting_depth(bytes) > max_config_depth)
        return QStringLiteral("config.json anida más de %1 niveles").arg(max_config_depth);
    try {
        Json parsed = Json::parse(bytes.cbegin(), bytes.cend());
        if (!parsed.is_object())
            return QStringLiteral("the top level is not a JSON object");
        m_data->object = std::move(parsed);
    } catch (const Json::exception &failure) {
        return QString::fromUtf8(failure.what());
    }
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("config.json es un enlace");
    return std::nullopt;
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
    // What could not be read (a file, a link, a folder...) may hold the
    // user's theme and colours: it is set aside, moved as it is, before the
    // first save replaces it.
    if (m_unparsed) {
        // An older copy is never replaced: the next free name is taken.
        QString backup = m_config_path + QStringLiteral(".bak");
        for (int n = 2; exists_as_entry(backup); ++n)
            backup = m_config_path + QStringLiteral(".bak.%1").arg(n);
        const std::string from = FileNameCodec::encode(m_config_path);
        const std::string to = FileNameCodec::encode(backup);
        if (exists_as_entry(m_config_path) && ::rename(from.c_str(), to.c_str()) != 0) {
            log_line(QStringLiteral("Error saving config: could not keep the unreadable file as %1: %2")
                         .arg(backup, system_error_text(errno)));
            return false;
        }
        log_line(QStringLiteral("WARNING: config.json could not be read; the old file was kept as %1").arg(backup));
        m_unparsed = false;
    }
    // Indent 4, ASCII only (\u00e9, surrogate pairs), no final newline.
    const std::string text = m_data->object.dump(4, ' ', true, Json::error_handler_t::replace);
    // Written only as a regular file of the vault, never through a link.
    const QString root = QFileInfo(m_config_path).absolutePath();
    const Result<void> written
        = write_file_atomically(m_config_path, QByteArray::fromStdString(text), WriteConfinement{root, false});
    if (!written) {
        log_line(QStringLiteral("Error saving config: %1").arg(written.message()));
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

void ConfigManager::set_window_state(const QByteArray &geometry, const QByteArray &state, const WindowSession &session)
{
    Json &object = m_data->object;
    // The keys of before first, in a new file too.
    set_member(object, QStringLiteral("window_geometry"), QString::fromLatin1(geometry.toHex()));
    set_member(object, QStringLiteral("window_state"), QString::fromLatin1(state.toHex()));
    Json tabs = Json::array();
    for (const WindowSession::Tab &tab : session.tabs)
        tabs.push_back(Json{{"note_id", tab.note_id.toStdString()}, {"top_block", tab.top_block}});
    object[open_tabs_key] = std::move(tabs);
    object[current_tab_key]
        = session.current >= 0 && session.current < session.tabs.size() ? Json(session.current) : Json(nullptr);
    if (session.sidebar_width)
        object[sidebar_width_key] = *session.sidebar_width;
    save_config();
}

WindowSession ConfigManager::get_window_session() const
{
    WindowSession session;
    const Json &object = m_data->object;
    session.sidebar_width = count_member(object, sidebar_width_key);
    const std::optional<int> current = count_member(object, current_tab_key);
    const auto tabs = object.find(open_tabs_key);
    if (tabs == object.end() || !tabs->is_array())
        return session;
    for (std::size_t stored = 0; stored < tabs->size() && session.tabs.size() < WindowSession::max_tabs; ++stored) {
        const Json &entry = (*tabs)[stored];
        const auto note_id = entry.is_object() ? entry.find("note_id") : entry.end();
        if (!entry.is_object() || note_id == entry.end() || !note_id->is_string())
            continue;
        const QString id = QString::fromStdString(note_id->get<std::string>());
        if (id.isEmpty())
            continue;
        // A note shows in one tab at most: a second entry for it is its first.
        const auto listed = std::find_if(session.tabs.cbegin(), session.tabs.cend(),
                                         [&id](const WindowSession::Tab &tab) { return tab.note_id == id; });
        const int index = int(listed - session.tabs.cbegin());
        if (current && std::size_t(*current) == stored)
            session.current = index;
        if (listed == session.tabs.cend())
            session.tabs.append({id, count_member(entry, "top_block").value_or(0)});
    }
    return session;
}

QByteArray ConfigManager::get_window_geometry() const
{
    return QByteArray::fromHex(get(QStringLiteral("window_geometry")).value_or(QString()).toLatin1());
}

QByteArray ConfigManager::get_window_state() const
{
    return QByteArray::fromHex(get(QStringLiteral("window_state")).value_or(QString()).toLatin1());
}
