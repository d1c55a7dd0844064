#pragma once

#include <functional>
#include <string>
#include <vector>

// Raw directory listing and the depth-first walk of a vault.
//
// Works on file-system names (bytes) through POSIX calls: the content search
// walks every folder of the vault on every query, and building Qt file-info
// objects for each entry costs more than searching the files.
class VaultWalker
{
public:
    enum class Kind { Folder, RegularFile, Other };

    struct Entry
    {
        std::string name;
        Kind kind; // what the entry is, following symbolic links
        bool is_link; // the entry itself is a symbolic link
    };

    // Lists one folder in directory order ("." and ".." left out).
    // Returns 0, or the errno of the failure.
    static int list(const std::string &folder, std::vector<Entry> &entries);

    // Called once per folder with its absolute path (ending in "/") and the
    // names of its entries that are not folders. Returning false stops the walk.
    using FolderVisitor = std::function<bool(const std::string &folder, const std::vector<std::string> &files)>;

    // A folder's own files come before its sub-folders, both in directory
    // order. Folders whose names start with "." are not entered, nor are
    // links to folders, so a link cycle cannot trap the walk. Unreadable
    // folders are passed over.
    static void walk(const std::string &root, const FolderVisitor &visit);

private:
    static bool walk_folder(const std::string &folder, const FolderVisitor &visit);
};
