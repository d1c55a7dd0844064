#pragma once

#include "base/result.h"

#include <QString>

#include <archive.h>

#include <functional>
#include <string>

// One archive being written by libarchive, into a temporary file of ours
// beside `output_path`, for the archive writers (ZipWriter, TarGzWriter).
// The temporary keeps the permissions of an archive already at the output
// and is moved over it only by commit(), once complete and on disk; an
// output dropped before that abandons the archive and removes the temporary,
// so a failure or a cancel leaves the output exactly as it was. Writes go
// through a descriptor we opened ourselves, so a full disk is reported in
// the same words as everywhere else in the program. Every failure reads
// "No se pudo escribir <output_path>: <reason>".
class ArchiveOutput
{
public:
    explicit ArchiveOutput(const QString &output_path);
    ~ArchiveOutput();
    ArchiveOutput(const ArchiveOutput &) = delete;
    ArchiveOutput &operator=(const ArchiveOutput &) = delete;

    // Creates the temporary (named `prefix`, random letters, ".tmp") and the
    // libarchive writer, which `configure` sets up (format, filters,
    // options; false when libarchive refuses) before it is opened.
    Result<void> open(const char *prefix, const std::function<bool(archive *)> &configure);

    archive *writer() const { return m_writer; }

    // The failure libarchive reports for its last call.
    Failure unwritable() const;

    // Closes the archive, flushes it to disk and moves it over the output.
    Result<void> commit();

private:
    Failure unwritable(const QString &reason) const;

    QString m_output_path;
    std::string m_target;
    std::string m_folder;
    archive *m_writer = nullptr;
    int m_fd = -1;
    std::string m_temporary;
};
