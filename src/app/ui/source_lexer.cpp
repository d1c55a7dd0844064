/*
 * Keeps one process-wide set of source-highlight objects: a rule factory, a definition manager
 * built on it and a lazily opened language map. Every use of them is guarded by definition_mutex.
 * language_file opens the map on the first lookup and maps a language name to its definition file.
 * warm_up calls it for Python and then builds that definition, so the manager has it cached.
 */
#include "ui/source_lexer.h"

#include <srchilite/langdefmanager.h>
#include <srchilite/langmap.h>
#include <srchilite/regexrulefactory.h>

#include <memory>
#include <stdexcept>

namespace {

// Both objects cache what they load; they are only touched under the mutex.
struct Definitions
{
    srchilite::RegexRuleFactory rule_factory;
    // Declared after rule_factory, so the factory is constructed first and destroyed last,
    // outliving the manager that holds its address.
    srchilite::LangDefManager manager{&rule_factory};
    std::unique_ptr<srchilite::LangMap> language_map;
};

Definitions &definitions()
{
    static Definitions instance;
    return instance;
}

} // namespace

std::mutex &SourceLexer::definition_mutex()
{
    static std::mutex mutex;
    return mutex;
}

QString SourceLexer::data_dir()
{
    return QStringLiteral("/usr/share/source-highlight");
}

QString SourceLexer::language_file(const QString &language)
{
    const std::lock_guard<std::mutex> lock(definition_mutex());
    Definitions &defs = definitions();
    // The map is opened once, on the first lookup under the lock, and reused afterwards.
    if (!defs.language_map) {
        defs.language_map = std::make_unique<srchilite::LangMap>(data_dir().toStdString(), "lang.map");
        defs.language_map->open();
    }
    // getMappedFileName, unlike getFileName, does not add unknown names to the map.
    return QString::fromStdString(defs.language_map->getMappedFileName(language.toLower().toStdString()));
}

void SourceLexer::warm_up()
{
    const QString file = language_file(QStringLiteral("python"));
    if (file.isEmpty())
        throw std::runtime_error("source-highlight has no Python definition");
    // language_file released the lock when it returned, so the lock is taken again here; holding
    // it across that call would deadlock on a non-recursive std::mutex.
    const std::lock_guard<std::mutex> lock(definition_mutex());
    if (!definitions().manager.getHighlightState(data_dir().toStdString(), file.toStdString()))
        throw std::runtime_error("source-highlight could not build the Python definition");
}
