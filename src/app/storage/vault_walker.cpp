/*
 * Reads folders through opendir and readdir and walks them depth first. list turns each raw entry
 * into an Entry, trusting d_type when it names a folder or regular file and asking fstatat,
 * relative to the open folder, otherwise. walk_folder lists a folder, hands its non-folder names
 * to the visitor, then recurses into the sub-folders it may enter.
 */
#include "storage/vault_walker.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

int VaultWalker::list(const std::string &folder, std::vector<Entry> &entries)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return errno;

    const int dir_fd = ::dirfd(dir);
    for (;;) {
        // readdir answers null both at the end and on an error; only errno
        // tells them apart, so a failing disk is not read as a short folder.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            return error;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;

        Kind kind = Kind::Other;
        bool is_link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_DIR) {
            kind = Kind::Folder;
        } else if (entry->d_type == DT_REG) {
            kind = Kind::RegularFile;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link is classed by what it points to; a broken link fails fstatat and stays Other,
            // so it is listed among the files.
            struct stat target;
            if (::fstatat(dir_fd, name, &target, 0) == 0) {
                if (S_ISDIR(target.st_mode))
                    kind = Kind::Folder;
                else if (S_ISREG(target.st_mode))
                    kind = Kind::RegularFile;
            }
            // With DT_UNKNOWN the first fstatat followed any link, so a second one that does not
            // follow is needed to learn whether the entry itself is a link.
            if (entry->d_type == DT_UNKNOWN) {
                struct stat self;
                is_link = ::fstatat(dir_fd, name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode);
            }
        }
        entries.push_back({name, kind, is_link});
    }
}

void VaultWalker::walk(const std::string &root, const FolderVisitor &visit)
{
    std::string folder = root;
    // Every folder path ends in "/" so names can be appended directly: root "/v" becomes "/v/",
    // and its sub-folder "a" becomes "/v/a/".
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    walk_folder(folder, visit);
}

bool VaultWalker::walk_folder(const std::string &folder, const FolderVisitor &visit)
{
    std::vector<Entry> entries;
    // An unreadable folder answers true, so the walk goes on with its siblings.
    if (list(folder, entries) != 0)
        return true;

    std::vector<std::string> files;
    files.reserve(entries.size());
    for (const Entry &entry : entries) {
        if (entry.kind != Kind::Folder)
            files.push_back(entry.name);
    }
    if (!visit(folder, files))
        return false;

    for (const Entry &entry : entries) {
        if (entry.kind != Kind::Folder || entry.is_link || entry.name.front() == '.')
            continue;
        if (!walk_folder(folder + entry.name + '/', visit))
            return false;
    }
    return true;
}
