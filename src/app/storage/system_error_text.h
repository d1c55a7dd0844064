#pragma once

#include <QString>

// The reason behind a failed system call (an errno value), in Spanish for
// the failures a user meets (permissions, full disk, names), else the
// system's own wording. The store's error messages reach the dialogs.
QString system_error_text(int error);
