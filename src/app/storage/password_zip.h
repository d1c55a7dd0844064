#pragma once

#include "base/result.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Packs a folder into a password-protected ZIP with Info-ZIP's zip command
// ("zip -r -e"). zip reads the password only from its terminal, so it runs on
// a pseudo-terminal of ours and each prompt is answered there once zip has
// turned echo off: the password never appears in its arguments, its
// environment or on the console, and our copy is wiped once written.
//
// zip writes into a hidden folder of ours beside `output_path`, which is
// never packed into the archive even when it lies inside the folder, nor is
// an archive already at `output_path`; the result is moved over the output
// only once zip has succeeded. After a failure or a cancel, a file already at
// `output_path` is exactly as it was and no stray file is left.
class PasswordZip
{
public:
    struct Request
    {
        QString program; // the zip executable
        QString working_folder; // zip runs there
        QString folder_name; // what it packs, a folder inside working_folder
        QStringList excluded; // zip -x patterns, matched against names such as "Notas/a.md"
        QString output_path;
        int total = 0; // files expected, for progress
    };

    // zip reads at most this many bytes of a password; a longer one makes it
    // ask again for ever.
    static constexpr int max_password_bytes = 80;

    PasswordZip() = delete;

    // progress(done, total) is called before zip starts, as it reports files
    // added, now and then while it works, and once when it has finished;
    // returning false stops zip and cancels (Failure::Kind::Cancelled, no
    // message).
    static Result<void> write(const Request &request, const QString &password,
                              const std::function<bool(int done, int total)> &progress = {});

    // A -x pattern that matches `text` and nothing else: zip would read
    // "*", "?", "[", "]" and "\" in a file name as wildcards.
    static QString literal_pattern(QStringView text);
};
