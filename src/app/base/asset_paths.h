#pragma once

#include <QString>

// Absolute path of a file under the assets folder installed beside the
// program, e.g. asset_path("icons/menu.svg").
QString asset_path(const QString &relative_path);
