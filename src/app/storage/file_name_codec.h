#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// File names are bytes; note ids are text. A name that is not UTF-8 (say
// "caf\xE9.md" from an old Latin-1 archive) must still map to an id and back
// to exactly the same bytes, or its note could not be read, renamed or
// deleted, and saving it would create a second file beside it.
//
// Soundness: decoding keeps every well-formed UTF-8 sequence as its
// character and turns each other byte b (always >= 0x80) into the lone low
// surrogate U+DC00 + b. Well-formed UTF-8 never yields a lone surrogate, so
// encoding can tell the two apart: a lone U+DC80..U+DCFF goes back to its
// byte, everything else is written as UTF-8. Hence encode(decode(b)) == b
// for every byte string b (the "surrogateescape" scheme of Python).
namespace FileNameCodec {

QString decode(std::string_view bytes);

// A lone surrogate outside U+DC80..U+DCFF, which decode() never produces,
// is written as U+FFFD.
std::string encode(QStringView name);

} // namespace FileNameCodec
