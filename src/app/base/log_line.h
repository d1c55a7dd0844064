#pragma once

#include <QString>

// Writes one diagnostic line to standard output ("DEBUG: ...", "Error
// saving file ..."). The line goes out in a single write and is flushed, so
// lines printed from pool threads at the same time never interleave.
void log_line(const QString &line);
