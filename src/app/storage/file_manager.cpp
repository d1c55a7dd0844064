/*
 * Maps vault ids (paths relative to the cleaned absolute root) to file-system paths and performs
 * every note, folder and image operation of the vault. Ids are encoded with FileNameCodec before
 * each system call and decoded on the way back, so names that are not UTF-8 still work. Operations
 * that change things first pass confined_path or changeable_path plus NameRules, write through
 * write_file_atomically confined to the root, and rename with rename_no_replace so nothing
 * existing is overwritten. Reads insist on valid UTF-8 and normalise newlines. Failures are logged
 * through logged() and returned as Failure messages in Spanish for the user.
 */
#include "storage/file_manager.h"

#include "base/log_line.h"
#include "storage/atomic_write.h"
#include "storage/content_search.h"
#include "storage/file_name_codec.h"
#include "storage/name_rules.h"
#include "storage/note_title.h"
#include "storage/search_prefilter.h"
#include "storage/system_error_text.h"
#include "storage/text_codec.h"
#include "storage/vault_walker.h"
#include "storage/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

const QChar separator = QLatin1Char('/');

// Every system call below takes this encoded form, and names read back go through from_native, so
// an id round-trips even when the name on disk is not valid UTF-8.
std::string native(const QString &path)
{
    return FileNameCodec::encode(path);
}

QString from_native(const std::string &path)
{
    return FileNameCodec::decode(path);
}

// What is at `path`, following links; ids may hold names that are not UTF-8,
// which QFileInfo could not find, so the store asks the system directly.
enum class Found { Nothing, File, Folder, Other };

// stat follows links: a link to a regular file counts as File, and a dangling link, like any other
// stat failure, counts as Nothing.
Found found_at(const QString &path)
{
    struct stat info;
    if (::stat(native(path).c_str(), &info) != 0)
        return Found::Nothing;
    if (S_ISREG(info.st_mode))
        return Found::File;
    return S_ISDIR(info.st_mode) ? Found::Folder : Found::Other;
}

// Splits at the last "." of the final component; leading dots do not start an
// extension (".png" has none). Returns the position of that dot, or -1.
qsizetype extension_dot(const QString &name)
{
    // For example "notes.tar.gz" gives 9 (extension ".gz"); ".png" skips one leading dot, finds
    // its dot at 0 < 1 and gives -1; "..." is all dots and gives -1; "a." gives 1, so its
    // extension is ".".
    qsizetype first_non_dot = 0;
    while (first_non_dot < name.size() && name.at(first_non_dot) == QLatin1Char('.'))
        ++first_non_dot;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= first_non_dot && first_non_dot < name.size() ? dot : -1;
}

QString without_extension(const QString &name)
{
    const qsizetype dot = extension_dot(name);
    return dot < 0 ? name : name.left(dot);
}

QString extension_of(const QString &name)
{
    const qsizetype dot = extension_dot(name);
    return dot < 0 ? QString() : name.mid(dot);
}

// Case-sensitive: "Plan.MD" is not a note here.
bool is_note_name(const QString &name)
{
    return name.endsWith(QLatin1String(".md"));
}

bool is_note_name(const std::string &name)
{
    return name.size() >= 3 && name.compare(name.size() - 3, 3, ".md") == 0;
}

// Case-insensitive, so "Foto.PNG" counts as a picture.
bool is_image_name(const QString &name)
{
    static const char *const extensions[] = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".webp"};
    return std::any_of(std::begin(extensions), std::end(extensions), [&](const char *extension) {
        return name.endsWith(QLatin1String(extension), Qt::CaseInsensitive);
    });
}

// Something is at the path, even a dangling symbolic link.
bool occupied(const QString &path)
{
    // lstat does not follow links, so unlike found_at a dangling link counts as taken.
    struct stat info;
    return ::lstat(native(path).c_str(), &info) == 0;
}

// Renames without ever replacing what is at `to`, even if it appears after
// the caller's own check. Returns 0 or an errno.
int rename_no_replace(const QString &from, const QString &to)
{
    const std::string source = native(from);
    const std::string target = native(to);
    // RENAME_NOREPLACE makes the system itself fail with EEXIST when the target exists, with no
    // gap between checking and renaming.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag or the call is not supported here; any other errno is a real
    // failure and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: check, then rename.
    if (occupied(to))
        return EEXIST;
    return std::rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// A failure the store reports on the console as well: `line` there, `message` to the caller.
Failure logged(const QString &line, const QString &message)
{
    // The console line usually carries the path, while the message alone goes to the user.
    log_line(line);
    return Failure::failed(message);
}

// The first code-point-sorting key: a title's lower-case form as code points,
// so that characters beyond U+FFFF sort after every BMP character.
std::u32string sort_key(const QString &title)
{
    // A plain QString comparison would compare UTF-16 units, and the surrogate 0xD835 of U+1D538
    // would sort before U+FF21; as code points 0x1D538 comes after 0xFF21.
    const QList<uint> ucs4 = title.toLower().toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

} // namespace

// The root is made absolute and cleaned once, so every prefix check and relative path below
// compares against the same form.
FileManager::FileManager(const QString &vault_path, QObject *parent)
    : QObject(parent)
    , m_root_path(QDir::cleanPath(QFileInfo(vault_path).absoluteFilePath()))
    , m_images_path(m_root_path + QStringLiteral("/images"))
{
    // A failure here is only logged; save_image tries mkpath again before each picture.
    if (!QDir().mkpath(m_images_path))
        log_line(QStringLiteral("Error creating %1: could not create the folder").arg(m_images_path));
}

QString FileManager::get_abs_path(const QString &note_id) const
{
    // Absolute ids come back unchanged, so only confined_path and its callers keep a path inside
    // the vault.
    if (QDir::isAbsolutePath(note_id))
        return note_id;
    if (note_id.isEmpty())
        return m_root_path;
    return m_root_path + separator + note_id;
}

QString FileManager::_get_rel_path(const QString &abs_path) const
{
    // Inverse of get_abs_path for paths under the root: root "/v" and "/v/A/Plan.md" give
    // "A/Plan.md".
    return QDir(m_root_path).relativeFilePath(abs_path);
}

bool FileManager::file_exists(const QString &note_id) const
{
    return found_at(get_abs_path(note_id)) == Found::File;
}

std::optional<QString> FileManager::confined_path(const QString &note_id, bool allow_root) const
{
    // The check is lexical: cleanPath folds ".." away but does not look at links. With root "/v",
    // "A/../../x.md" becomes "/x.md" and is refused.
    const QString path = QDir::cleanPath(get_abs_path(note_id));
    if (path == m_root_path)
        return allow_root ? std::optional<QString>(path) : std::nullopt;
    // The separator is added so that a sibling such as "/v2/n.md" does not pass as being inside
    // "/v"; a root of "/" already ends with one.
    const QString prefix = m_root_path.endsWith(separator) ? m_root_path : m_root_path + separator;
    if (!path.startsWith(prefix))
        return std::nullopt;
    return path;
}

bool FileManager::is_vault_id(const QString &note_id) const
{
    // Absolute ids are refused even when they point inside the vault, as is any id NameRules
    // objects to.
    return !note_id.isEmpty() && !QDir::isAbsolutePath(note_id) && confined_path(note_id).has_value()
        && !NameRules::id_problem(note_id).has_value();
}

Result<QString> FileManager::changeable_path(const QString &note_id) const
{
    // The root itself is refused here, since allow_root is left false.
    const std::optional<QString> path = confined_path(note_id);
    if (!path)
        return Failure::failed(outside_vault_message(note_id));
    if (const std::optional<QString> problem = NameRules::id_problem(note_id))
        return Failure::failed(*problem);
    return *path;
}

QString FileManager::outside_vault_message(const QString &note_id) const
{
    // Both the empty id and ids that clean to the root, such as "A/..", get the root message.
    if (note_id.isEmpty() || QDir::cleanPath(get_abs_path(note_id)) == m_root_path)
        return QStringLiteral("La carpeta raíz de la bóveda no se puede modificar");
    return QStringLiteral("La ruta '%1' queda fuera de la bóveda").arg(note_id);
}

QList<ChildRecord> FileManager::get_children(const QString &parent_id) const
{
    // An empty parent id lists the vault root; anything that is not a folder, or is missing, lists
    // nothing.
    const QString folder = parent_id.isEmpty() ? m_root_path : get_abs_path(parent_id);
    if (found_at(folder) != Found::Folder)
        return {};

    std::vector<VaultWalker::Entry> entries;
    if (const int error = VaultWalker::list(native(folder), entries)) {
        log_line(QStringLiteral("Error listing children of %1: %2").arg(folder, system_error_text(error)));
        return {};
    }

    const QString id_prefix = parent_id.isEmpty() ? QString() : parent_id + separator;
    struct Keyed
    {
        ChildRecord record;
        std::u32string key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (const VaultWalker::Entry &entry : entries) {
        // Hidden entries are skipped, among them the ".nodra-image-…tmp" files save_image writes
        // before renaming.
        if (entry.name.front() == '.')
            continue;
        const QString name = from_native(entry.name);
        ChildRecord record{id_prefix + name, name, false};
        // Folders keep their full name as title, notes get NoteTitle's title, regular picture
        // files keep their full name, and every other entry is dropped.
        if (entry.kind == VaultWalker::Kind::Folder)
            record.is_folder = true;
        else if (entry.kind == VaultWalker::Kind::RegularFile && is_note_name(name))
            record.title = NoteTitle::of(name);
        else if (entry.kind != VaultWalker::Kind::RegularFile || !is_image_name(name))
            continue;
        std::u32string key = sort_key(record.title);
        keyed.push_back({std::move(record), std::move(key)});
    }

    // Folders come first, then by lower-case code points; stable_sort keeps the listing order
    // between equal keys.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.record.is_folder != b.record.is_folder)
            return a.record.is_folder;
        return a.key < b.key;
    });

    QList<ChildRecord> children;
    children.reserve(qsizetype(keyed.size()));
    for (Keyed &item : keyed)
        children.append(std::move(item.record));
    return children;
}

NoteReadResult FileManager::read_note_result(const QString &note_id) const
{
    const QString path = get_abs_path(note_id);
    NoteReadResult result;
    const Found found = found_at(path);
    // A missing file returns the default result untouched, which tells callers it is absent rather
    // than unreadable.
    if (found == Found::Nothing)
        return result;

    auto unreadable = [&](const QString &error) {
        log_line(QStringLiteral("Error reading file %1: %2").arg(path, error));
        result.status = NoteReadResult::Status::Unreadable;
        result.error = error;
        return result;
    };
    // Other non-regular kinds fall through to read_whole_file and report whatever error it gives.
    if (found == Found::Folder)
        return unreadable(system_error_text(EISDIR));

    std::string bytes;
    int error = 0;
    if (!read_whole_file(native(path), bytes, error))
        return unreadable(system_error_text(error));

    const std::size_t valid = TextCodec::valid_utf8_prefix(bytes);
    if (valid != bytes.size()) {
        // Reports the first bad byte in two hex digits and its offset: a byte 0xff at offset 10
        // reads "byte 0xff en la posición 10".
        return unreadable(QStringLiteral("el archivo no es UTF-8 válido (byte 0x%1 en la posición %2)")
                              .arg(static_cast<unsigned char>(bytes[valid]), 2, 16, QLatin1Char('0'))
                              .arg(valid));
    }
    result.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    TextCodec::normalize_newlines(result.text);
    result.status = NoteReadResult::Status::Ok;
    return result;
}

std::optional<QString> FileManager::read_note_head(const QString &note_id, qsizetype max_bytes) const
{
    const QString path = get_abs_path(note_id);
    if (found_at(path) != Found::File)
        return std::nullopt;
    std::string bytes;
    int error = 0;
    // A negative max_bytes becomes a limit of 0.
    if (!read_whole_file(native(path), bytes, error, std::size_t(std::max<qsizetype>(0, max_bytes))))
        return std::nullopt;
    // Whole lines only: a line break never sits inside a UTF-8 sequence, and
    // newline normalising never joins across one ("\r\n" ends with it).
    const std::size_t end = bytes.rfind('\n');
    if (end == std::string::npos)
        return std::nullopt;
    // For example, with a limit of 4096 and the last newline at offset 4000, 4001 bytes are kept;
    // a head with no newline at all gives no value, even for a short file.
    bytes.resize(end + 1);
    if (TextCodec::valid_utf8_prefix(bytes) != bytes.size())
        return std::nullopt;
    QString head = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    TextCodec::normalize_newlines(head);
    return head;
}

std::optional<QString> FileManager::read_note(const QString &note_id) const
{
    // Missing and unreadable notes both end up as no value here.
    NoteReadResult result = read_note_result(note_id);
    if (result.status != NoteReadResult::Status::Ok)
        return std::nullopt;
    return std::move(result.text);
}

Result<void> FileManager::save_note(const QString &note_id, const QString &text) const
{
    const auto refuse = [](const QString &path, const QString &why) {
        return logged(QStringLiteral("Error saving file %1: %2").arg(path, why), why);
    };
    const Result<QString> path = changeable_path(note_id);
    if (!path)
        return refuse(get_abs_path(note_id), path.message());

    // A note kept as a link is written through to its file, which must be
    // in the vault: a link leading out is read, never written through.
    const Result<void> written
        = write_file_atomically(path.value(), text.toUtf8(), WriteConfinement{m_root_path, true});
    if (!written)
        return refuse(path.value(), written.message());
    return {};
}

Result<void> FileManager::rewrite_note(const QString &note_id,
                                       const std::function<std::optional<QString>(const QString &)> &edit) const
{
    const auto refuse = [](const QString &path, const QString &why) {
        return logged(QStringLiteral("Error rewriting file %1: %2").arg(path, why), why);
    };
    // Only confinement is checked, not NameRules, so an existing note whose name NameRules would
    // reject can still be rewritten.
    const std::optional<QString> path = confined_path(note_id);
    if (!path)
        return refuse(get_abs_path(note_id), outside_vault_message(note_id));
    std::string bytes;
    int error_code = 0;
    if (!read_whole_file(FileNameCodec::encode(*path), bytes, error_code))
        return refuse(*path, system_error_text(error_code));
    // Valid UTF-8 decodes and encodes back to the very same bytes; any other
    // text would come back changed where nobody edited it.
    if (!TextCodec::is_valid_utf8(bytes))
        return refuse(*path, QStringLiteral("el archivo no es texto UTF-8"));
    // edit receives the raw text without newline normalising, so "\r\n" survives where it is not
    // edited; returning no value leaves the file untouched.
    const std::optional<QString> changed = edit(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    if (!changed)
        return {};
    const Result<void> written = write_file_atomically(*path, changed->toUtf8(), WriteConfinement{m_root_path, true});
    if (!written)
        return refuse(*path, written.message());
    return {};
}

Result<QString> FileManager::create_note(const QString &note_id, bool is_folder) const
{
    const auto refuse = [](const QString &path, const QString &why) {
        return logged(QStringLiteral("Error creating %1: %2").arg(path, why), why);
    };
    const Result<QString> confined = changeable_path(note_id);
    if (!confined)
        return refuse(get_abs_path(note_id), confined.message());

    // A missing ".md" is added to notes: "Ideas/Plan" becomes "Ideas/Plan.md"; folders keep the
    // name as given.
    const QString path
        = is_folder || is_note_name(confined.value()) ? confined.value() : confined.value() + QStringLiteral(".md");
    // Every component is a new name, the folders made on the way included.
    const QStringList components = _get_rel_path(path).split(separator);
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        const bool last = i + 1 == components.size();
        // The last component of a note is judged as the title the user will see, with the file
        // name passed alongside.
        const QString shown = last && !is_folder ? NoteTitle::of(component) : component;
        if (const std::optional<QString> problem = NameRules::name_problem(shown, component))
            return refuse(path, *problem);
    }

    const QString folder = is_folder ? path : path.section(separator, 0, -2);
    std::error_code error;
    // create_directories succeeds when the folders already exist, so only a real failure stops
    // here.
    std::filesystem::create_directories(native(folder), error);
    if (error)
        return refuse(path, system_error_text(error.value()));
    if (is_folder)
        return _get_rel_path(path);

    // Exclusive creation: a note that appears meanwhile is never truncated.
    const int fd = ::open(native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return refuse(path, system_error_text(errno));
    ::close(fd);
    // The returned id is the one actually created, ".md" included.
    return _get_rel_path(path);
}

Result<void> FileManager::delete_item(const QString &note_id) const
{
    const Result<QString> path = changeable_path(note_id);
    if (!path)
        return path.failure();

    const std::filesystem::path target(native(path.value()));
    std::error_code error;
    // symlink_status looks at the link itself, so the following test sees a link to a folder as a
    // non-folder.
    const std::filesystem::file_status status = std::filesystem::symlink_status(target, error);
    if (error)
        return Failure::failed(system_error_text(error.value()));

    // A link is removed as itself, never what it points to; remove_all does
    // not follow links inside a folder either.
    if (std::filesystem::is_directory(status))
        std::filesystem::remove_all(target, error);
    else
        std::filesystem::remove(target, error);
    if (error)
        return Failure::failed(system_error_text(error.value()));
    return {};
}

Result<QString> FileManager::rename_item(const QString &note_id, const QString &new_name) const
{
    const Result<QString> confined = changeable_path(note_id);
    if (!confined)
        return confined.failure();
    const QString &path = confined.value();

    const QString old_name = path.section(separator, -1);
    QString name = new_name;
    // Only an existing ".md" file keeps its extension: renaming "Plan.md" to "Hoja" gives
    // "Hoja.md", while a folder "Docs" renamed to "Hoja" stays "Hoja".
    if (found_at(path) == Found::File && extension_of(old_name) == QLatin1String(".md") && !is_note_name(name))
        name += QStringLiteral(".md");
    if (const std::optional<QString> problem = NameRules::name_problem(new_name, name))
        return Failure::failed(*problem);
    // The same name again is no change.
    if (name == old_name)
        return _get_rel_path(path);
    const QString new_path = path.section(separator, 0, -2) + separator + name;

    const QString taken = QStringLiteral("Ya existe un archivo o carpeta llamado '%1'").arg(name);
    // This early check gives the friendly message in the common case; rename_no_replace still
    // refuses a target that appears after it.
    if (occupied(new_path))
        return Failure::failed(taken);
    if (const int error = rename_no_replace(path, new_path))
        return Failure::failed(error == EEXIST || error == ENOTEMPTY ? taken : system_error_text(error));
    return _get_rel_path(new_path);
}

Result<QString> FileManager::move_item(const QString &note_id, const QString &new_parent_id) const
{
    const QString old_path = get_abs_path(note_id);
    const std::optional<QString> source = confined_path(note_id);
    // The destination may be the root, so items can be moved to the top level; the source may not.
    const std::optional<QString> destination = confined_path(new_parent_id, true);
    const auto fail = [&](const QString &new_path, const QString &error) {
        return logged(QStringLiteral("Error moving %1 to %2: %3").arg(old_path, new_path, error), error);
    };
    if (!source)
        return fail(get_abs_path(new_parent_id), outside_vault_message(note_id));
    if (!destination)
        return fail(get_abs_path(new_parent_id), outside_vault_message(new_parent_id));
    for (const QString &id : {note_id, new_parent_id}) {
        if (const std::optional<QString> problem = NameRules::id_problem(id))
            return fail(get_abs_path(new_parent_id), *problem);
    }

    const QString new_path = *destination + separator + source->section(separator, -1);
    // Moving "A/n.md" into "A" lands on itself and returns the id unchanged without touching the
    // disk.
    if (new_path == *source)
        return note_id;
    // Stops a folder moving into itself or its own subtree: source "/v/A" with destination
    // "/v/A/B" matches the "/v/A/" prefix.
    if (*destination == *source || destination->startsWith(*source + separator))
        return fail(new_path, QStringLiteral("una carpeta no se puede mover dentro de sí misma"));
    if (occupied(new_path))
        return fail(new_path, QStringLiteral("ya existe un archivo o carpeta con ese nombre"));
    if (const int error = rename_no_replace(*source, new_path))
        return fail(new_path, system_error_text(error));
    return _get_rel_path(new_path);
}

Result<QString> FileManager::save_image(const QByteArray &data, const QString &file_name) const
{
    // The whole file name is checked before anything is written.
    if (const std::optional<QString> problem = NameRules::name_problem(file_name))
        return Failure::failed(QStringLiteral("El nombre de archivo '%1' no es válido: %2").arg(file_name, *problem));
    if (!QDir().mkpath(m_images_path))
        return Failure::failed(QStringLiteral("No se pudo crear la carpeta %1").arg(m_images_path));

    // Written whole under a temporary name first, so a crash never leaves a
    // truncated picture under the final name.
    const QString temporary_name = QStringLiteral(".nodra-image-%1.tmp").arg(QRandomGenerator::global()->generate());
    const QString temporary = m_images_path + separator + temporary_name;
    if (Result<void> written = write_file_atomically(temporary, data, WriteConfinement{m_root_path, true}); !written)
        return written.failure();

    const QString base = without_extension(file_name);
    const QString extension = extension_of(file_name);
    QString name = file_name;
    // Suffixes come from the original base and extension, so they never pile up: "cat.png" taken
    // gives "cat_1.png", then "cat_2.png".
    for (int n = 1;; ++n) {
        // Never over an existing file: losing a race to another writer just
        // moves on to the next free name.
        const int code = rename_no_replace(temporary, m_images_path + separator + name);
        if (code == 0)
            return QStringLiteral("images") + separator + name;
        if (code != EEXIST) {
            ::unlink(native(temporary).c_str());
            return Failure::failed(system_error_text(code));
        }
        name = base + QLatin1Char('_') + QString::number(n) + extension;
    }
}

QList<SearchHit> FileManager::search_content(const QString &query) const
{
    // Uses the default thread count and the store's fixed hit and snippet limits.
    return ContentSearch(m_root_path, query, max_search_hits, snippet_context).run();
}

QStringList FileManager::note_ids() const
{
    QStringList ids;
    const std::string root = FileNameCodec::encode(m_root_path) + '/';
    VaultWalker::walk(root, [&](const std::string &folder, const std::vector<std::string> &files) {
        for (const std::string &name : files) {
            // A file named just ".md" is not listed here, since the name must be longer than the
            // extension.
            if (name.size() > 3 && name.compare(name.size() - 3, 3, ".md") == 0)
                ids.append(FileNameCodec::decode(folder.substr(root.size()) + name));
        }
        return true;
    });
    return ids;
}

std::optional<QString> FileManager::find_first_note() const
{
    std::optional<QString> found;
    const std::string root = native(m_root_path) + '/';
    VaultWalker::walk(root, [&](const std::string &folder, const std::vector<std::string> &files) {
        for (const std::string &name : files) {
            if (!is_note_name(name))
                continue;
            // A dangling link, a folder named like a note or a note in
            // another encoding would open as an error.
            const QString note_id = from_native((folder + name).substr(root.size()));
            if (read_note_result(note_id).status == NoteReadResult::Status::Ok) {
                found = note_id;
                // Returning false stops the walk, so only notes up to the first readable one are
                // read.
                return false;
            }
        }
        return true;
    });
    return found;
}

const FileManager::LookupOrder &FileManager::export_lookup()
{
    // Accepts anything that exists, folders included, trying "images" then "assets" before the
    // attachment folders.
    static const LookupOrder order{
        {QStringLiteral("images"), QStringLiteral("assets"), QStringLiteral("adjuntos"), QStringLiteral("Adjuntos")},
        false};
    return order;
}

const FileManager::LookupOrder &FileManager::picture_lookup()
{
    // Accepts regular files only, with "assets" tried last.
    static const LookupOrder order{
        {QStringLiteral("images"), QStringLiteral("adjuntos"), QStringLiteral("Adjuntos"), QStringLiteral("assets")},
        true};
    return order;
}

std::optional<QString> FileManager::resolve_file_path(const QString &reference) const
{
    return resolve_in_vault(m_root_path, reference, export_lookup());
}

std::optional<QString> FileManager::resolve_in_vault(const QString &root_path, const QString &reference,
                                                     const LookupOrder &order)
{
    auto exists = [&order](const QString &path) {
        const Found found = found_at(path);
        return order.regular_files_only ? found == Found::File : found != Found::Nothing;
    };
    const QString file_name = reference.section(separator, -1);
    if (QDir::isAbsolutePath(reference)) {
        if (exists(reference))
            return reference;
    } else {
        const QString joined = root_path + separator + reference;
        if (exists(joined))
            return joined;
    }

    // Then only the final name is looked up: for "pics/cat.png" in picture order,
    // "images/cat.png", "adjuntos/cat.png", "Adjuntos/cat.png", "assets/cat.png", then "cat.png"
    // at the root.
    for (const QString &folder : order.folders) {
        const QString candidate = root_path + separator + folder + separator + file_name;
        if (exists(candidate))
            return candidate;
    }
    const QString at_root = root_path + separator + file_name;
    if (exists(at_root))
        return at_root;

    std::optional<QString> found;
    const std::string wanted = native(file_name);
    // As a last resort the first folder in walk order whose file list holds exactly the bare name
    // wins, and the walk stops there.
    VaultWalker::walk(native(root_path), [&](const std::string &folder, const std::vector<std::string> &files) {
        if (std::find(files.begin(), files.end(), wanted) == files.end())
            return true;
        found = from_native(folder + wanted);
        return false;
    });
    return found;
}
