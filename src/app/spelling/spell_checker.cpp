/*
 * Wraps Hunspell for Spanish: it finds a dictionary on disk, loads it together with the personal
 * word list, and spells words or suggests replacements for them. encode and decode are the only
 * place where QString meets Hunspell's byte strings, so every call converts through them into the
 * dictionary's encoding. A word that encoding cannot hold counts as unknown. The personal list is
 * kept in two places at once: in memory (m_personal_words) and inside Hunspell. The constructor
 * fills both from the file, and add_word adds to both and then rewrites the whole file.
 */
#include "spelling/spell_checker.h"

#include "base/log_line.h"
#include "storage/atomic_write.h"

#include <hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QStringList &system_folders()
{
    static const QStringList folders{QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
                                     QStringLiteral("/usr/share/myspell/dicts")};
    return folders;
}

bool has_both_files(const QString &base)
{
    return QFileInfo::exists(base + QStringLiteral(".aff")) && QFileInfo::exists(base + QStringLiteral(".dic"));
}

} // namespace

QString SpellChecker::find_dictionary(const QStringList &folders)
{
    // There are two passes over the folders, so an es_ES anywhere wins. For example, with folder A
    // holding es_MX and folder B holding es_ES, the first pass returns B/es_ES. Only when no
    // folder has es_ES does the second pass take the first es_*.dic or es.dic in name order.
    const QStringList &where = folders.isEmpty() ? system_folders() : folders;
    for (const QString &folder : where) {
        const QString preferred = folder + QStringLiteral("/es_ES");
        if (has_both_files(preferred))
            return preferred;
    }
    for (const QString &folder : where) {
        const QStringList found
            = QDir(folder).entryList({QStringLiteral("es_*.dic"), QStringLiteral("es.dic")}, QDir::Files, QDir::Name);
        for (const QString &name : found) {
            // chopped(4) strips ".dic" to give the base path. A .dic file without a matching .aff
            // is skipped.
            const QString base = folder + QLatin1Char('/') + name.chopped(4);
            if (has_both_files(base))
                return base;
        }
    }
    return {};
}

QString SpellChecker::default_personal_path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/diccionario_personal.txt");
}

SpellChecker::SpellChecker(const QString &dictionary, const QString &personal_path)
    : m_personal_path(personal_path)
{
    // A dictionary that is missing or incomplete leaves m_hunspell null; the personal list below
    // is still read.
    if (!dictionary.isEmpty() && has_both_files(dictionary)) {
        const QByteArray aff = QFile::encodeName(dictionary + QStringLiteral(".aff"));
        const QByteArray dic = QFile::encodeName(dictionary + QStringLiteral(".dic"));
        m_hunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
        QString encoding = QString::fromStdString(m_hunspell->get_dict_encoding()).toUpper();
        // The name is compared after uppercasing and removing hyphens, so "utf-8" and "UTF8" both
        // select UTF-8. Any other name falls back to Latin-1.
        m_utf8 = encoding.remove(QLatin1Char('-')) == QLatin1String("UTF8");
    }
    QFile file(m_personal_path);
    // With no path or an unreadable file, the personal list simply stays empty.
    if (m_personal_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString word = line.trimmed();
        // Blank lines and repeated words are skipped, so each word is in the list once.
        if (word.isEmpty() || m_personal_words.contains(word))
            continue;
        m_personal_words.append(word);
        std::string encoded;
        // A word the dictionary's encoding cannot hold is kept in the list but is never given to
        // Hunspell.
        if (m_hunspell && encode(word, encoded))
            m_hunspell->add(encoded);
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::encode(const QString &word, std::string &out) const
{
    if (m_utf8) {
        out = word.toStdString();
        return true;
    }
    // Debian's other dictionaries are ISO-8859-1 (or close to it): a
    // character past it cannot be in the dictionary.
    for (const QChar c : word) {
        if (c.unicode() > 0xff)
            return false;
    }
    const QByteArray latin1 = word.toLatin1();
    out.assign(latin1.constData(), size_t(latin1.size()));
    return true;
}

QString SpellChecker::decode(const std::string &word) const
{
    return m_utf8 ? QString::fromStdString(word) : QString::fromLatin1(word.data(), qsizetype(word.size()));
}

bool SpellChecker::spell(const QString &word)
{
    // An unloaded checker answers true, so nothing gets underlined.
    if (!m_hunspell)
        return true;
    std::string encoded;
    return encode(word, encoded) && m_hunspell->spell(encoded);
}

QStringList SpellChecker::suggest(const QString &word, int max_count)
{
    QStringList found;
    std::string encoded;
    if (!m_hunspell || !encode(word, encoded))
        return found;
    for (const std::string &suggestion : m_hunspell->suggest(encoded)) {
        // The count is of distinct decoded strings. Suggestions that decode to a word already
        // taken are dropped, and a max_count of 0 gives an empty list.
        if (found.size() >= max_count)
            break;
        const QString decoded = decode(suggestion);
        if (!found.contains(decoded))
            found.append(decoded);
    }
    return found;
}

bool SpellChecker::add_word(const QString &word, QString &error)
{
    const QString trimmed = word.trimmed();
    // An empty word or one containing a newline is accepted without any change: it would break the
    // one-word-per-line file.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\n')))
        return true;
    std::string encoded;
    if (m_hunspell && encode(trimmed, encoded))
        m_hunspell->add(encoded);
    // A word already in the list is still given to Hunspell above, but the file is not rewritten.
    if (m_personal_words.contains(trimmed))
        return true;
    m_personal_words.append(trimmed);
    if (m_personal_path.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(m_personal_path).absolutePath());
    // The whole list is written out, one word per line, ending with a newline.
    const QString text = m_personal_words.join(QLatin1Char('\n')) + QLatin1Char('\n');
    const Result<void> written = write_file_atomically(m_personal_path, text.toUtf8());
    if (written)
        return true;
    // The word stays in memory and in Hunspell, so it is known for the rest of the session.
    error = written.message();
    log_line(QStringLiteral("No se pudo guardar el diccionario personal: ") + error);
    return false;
}
