#pragma once

#include <QString>

// Copies the folder tree at `from`, hidden entries included, into `to`,
// which is made when missing. Links are not followed nor copied: a link to a
// folder outside the tree would copy that folder too. A file that already
// stands at its place in `to` is left as it is and stops the copy.
// Returns false at the first folder that cannot be made or file that cannot
// be copied, with `error` naming it (Spanish, for the user); what was copied
// until then stays.
bool copy_tree(const QString &from, const QString &to, QString &error);
