#include "markdown/coloured_code_cache.h"

namespace {

// Room for the code of several large notes: the coloured blocks of
// bench_render's 1 MB note, 150,000 characters of code, take 1.4 million
// characters with their keys, so this holds about six such notes' code.
// QString stores two bytes a character: at most 16 MB.
constexpr qsizetype shared_chars_limit = 8 * 1024 * 1024;

} // namespace

ColouredCodeCache::ColouredCodeCache(qsizetype chars_limit)
    : m_chars_limit(chars_limit)
{
}

ColouredCodeCache &ColouredCodeCache::shared()
{
    static ColouredCodeCache cache(shared_chars_limit);
    return cache;
}

// The NUL cannot occur in a file path, so no definition and code pair can
// spell another pair's key.
QString ColouredCodeCache::key_of(const QString &definition_file, const QString &code)
{
    return definition_file + QChar(u'\0') + code;
}

std::optional<QString> ColouredCodeCache::find(const QString &definition_file, const QString &code)
{
    const QString key = key_of(definition_file, code);
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return std::nullopt;
    m_recent.splice(m_recent.begin(), m_recent, *found);
    return (*found)->html;
}

void ColouredCodeCache::insert(const QString &definition_file, const QString &code, const QString &html)
{
    QString key = key_of(definition_file, code);
    const qsizetype size = key.size() + html.size();
    if (size > m_chars_limit)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (const auto found = m_index.constFind(key); found != m_index.cend()) {
        m_recent.splice(m_recent.begin(), m_recent, *found);
        return;
    }
    evict_down_to(m_chars_limit - size);
    m_recent.push_front({key, html});
    m_index.insert(std::move(key), m_recent.begin());
    m_chars += size;
}

void ColouredCodeCache::clear()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_recent.clear();
    m_index.clear();
    m_chars = 0;
}

qsizetype ColouredCodeCache::chars() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_chars;
}

// Called with m_mutex held.
void ColouredCodeCache::evict_down_to(qsizetype limit)
{
    while (m_chars > limit && !m_recent.empty()) {
        const Entry &oldest = m_recent.back();
        m_chars -= oldest.key.size() + oldest.html.size();
        m_index.remove(oldest.key);
        m_recent.pop_back();
    }
}
