#pragma once

#include <QString>

#include <optional>

// The desktop's trash as QFile::moveToTrash (Qt 6.4, Linux) uses it,
// worked out before anything is moved: the user is asked "to the trash?"
// only when the move can succeed, and a permanent delete is asked for
// plainly otherwise. Qt picks, without checking more than that the folder
// exists or can be made:
//   - for an item on another file system than the home folder,
//     $topdir/.Trash/$uid when $topdir/.Trash is a folder with the sticky
//     bit (not a link), else $topdir/.Trash-$uid, $topdir being the mount
//     point of the item's file system;
//   - failing those, or on the home folder's file system,
//     $XDG_DATA_HOME/Trash (never made with its parents).
// It then makes files/ and info/ there and renames the item into files/,
// never copying it: a trash on another file system fails. An info/ it
// cannot write to makes it try new names for ever, so such a trash must
// never reach Qt.
namespace Trash {

// The trash folder Qt would pick for the item at `absolute_path` (no value:
// none could exist), and why it cannot take the item (no value: it can, as
// far as the file system tells now).
struct Plan
{
    std::optional<QString> folder;
    std::optional<QString> problem;

    bool usable() const { return folder && !problem; }
};

// Creates nothing and moves nothing.
Plan plan_for(const QString &absolute_path);

// Moves the item to the trash when its plan is usable; otherwise, or when
// Qt fails after all, leaves it where it is and returns why, ready to show
// after "No se pudo mover a la papelera: ".
std::optional<QString> move_to_trash(const QString &absolute_path);

} // namespace Trash
