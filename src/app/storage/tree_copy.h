#pragma once

#include "base/result.h"

#include <QString>

// Copies the folder tree at `from`, hidden entries included, into `to`,
// which is made when missing. Links are not followed nor copied: a link to a
// folder outside the tree would copy that folder too. A file that already
// stands at its place in `to` is left as it is and stops the copy.
// Fails at the first folder that cannot be made or file that cannot be
// copied, with a message naming it (Spanish, for the user); what was copied
// until then stays.
Result<void> copy_tree(const QString &from, const QString &to);
