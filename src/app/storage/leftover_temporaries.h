#pragma once

#include <QDateTime>
#include <QString>

#include <atomic>
#include <string>

// The temporary files this program's writes make beside the file they
// replace (hidden, named ".nodra-" and random letters) are renamed over it
// or removed when the write ends; a kill or a power cut in between leaves
// one behind, as large as the note it was to become.
namespace LeftoverTemporaries {

// Whether a file name is one of ours.
bool is_ours(const std::string &name);

// Removes our temporaries below `root` last changed before `older_than`
// (those of a write still under way are younger). Links are neither
// followed nor removed; nothing else is touched. Stops early once `stop`
// (when given) turns true. Returns how many went.
int remove_below(const QString &root, const QDateTime &older_than, const std::atomic_bool *stop = nullptr);

} // namespace LeftoverTemporaries
