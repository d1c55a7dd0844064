#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

// Ordered key/value pairs of config.json; no value stands for JSON null.
using ConfigItems = QList<QPair<QString, std::optional<QString>>>;

// The tabs open when the vault was last left and the sidebar's width, to be
// opened again at its next start. In config.json:
//   "open_tabs": [{"note_id": "Proyectos/Plan.md", "top_block": 12}, ...]
//                (tab order; top_block: the block at the top of the view)
//   "current_tab": index into open_tabs, or null
//   "sidebar_width": pixels
// Read leniently, each key on its own: a missing or malformed key, or entry,
// is as if absent.
struct WindowSession
{
    struct Tab
    {
        QString note_id;
        int top_block = 0;
    };
    // More would be no session of a person's but a file built to stall the start.
    static constexpr int max_tabs = 100;

    QList<Tab> tabs; // note ids unique, in tab order
    int current = -1; // into tabs; -1: none
    std::optional<int> sidebar_width; // no value: not known (kept as it was on save)
};

// The per-vault settings file config.json at the vault root.
//
// A vault may come from someone else, so its config.json is outside input:
// only a regular file (or a link to one inside the vault) of at most
// max_config_bytes, nested at most max_config_depth deep, holding a JSON
// object is read. Anything else is left unread and moved aside, as it is,
// to config.json.bak (the next free name) before the first save writes a
// new one, always as a regular file of the vault.
//
// The whole object is kept in memory, read once on construction, and every
// save writes the whole copy back (atomically), members in the order their
// keys were first set and every non-ASCII character escaped, so the file is
// pure ASCII. Several instances may be alive for one vault; the last save wins.
class ConfigManager
{
public:
    static constexpr int max_config_bytes = 1024 * 1024;
    static constexpr int max_config_depth = 64;

    explicit ConfigManager(const QString &vault_root);
    ~ConfigManager();
    ConfigManager(const ConfigManager &) = delete;
    ConfigManager &operator=(const ConfigManager &) = delete;

    const QString &config_path() const { return m_config_path; }

    // Reads the file again, replacing the in-memory copy. A missing file is an
    // empty object; an unreadable or non-object one too, with a console line.
    ConfigItems load_config();

    // The value stored under `key` (no value for JSON null), or `fallback`
    // when the key is absent.
    std::optional<QString> get(const QString &key, const std::optional<QString> &fallback = std::nullopt) const;

    // Rewrites the file from the in-memory copy.
    bool save_config();
    // Sets one key (no value writes null), then writes the file.
    bool save_config(const QString &key, const std::optional<QString> &value);
    // Merges all items in their order, then writes the file.
    bool save_config(const ConfigItems &items);

    void set_window_state(const QByteArray &geometry, const QByteArray &state);
    // The same, with the session in the same save.
    void set_window_state(const QByteArray &geometry, const QByteArray &state, const WindowSession &session);
    WindowSession get_window_session() const;
    QByteArray get_window_geometry() const;
    QByteArray get_window_state() const;

private:
    // Reads the file into the in-memory copy; the reason when it cannot be used.
    std::optional<QString> read_object();

    struct Data;
    std::unique_ptr<Data> m_data;
    QString m_config_path;
    // The file on disk could not be used and has not been set aside yet.
    bool m_unparsed = false;
};
