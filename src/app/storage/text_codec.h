#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

// UTF-8 helpers shared by the note reader and the content search. Qt's own
// decoder replaces bad bytes with U+FFFD; the search must drop them instead,
// and must know cheaply whether a file is clean UTF-8 at all.
namespace TextCodec {

// Length of the longest prefix of `bytes` that is well-formed UTF-8
// (no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t valid_utf8_prefix(std::string_view bytes) noexcept;

// Whether all of `bytes` is well-formed UTF-8, by the same rules; 16 bytes
// at a time where the processor allows it, as the search asks this of every
// note it cannot rule out otherwise.
bool is_valid_utf8(std::string_view bytes) noexcept;

// Decodes UTF-8, silently dropping every ill-formed byte.
QString decode_utf8_lenient(std::string_view bytes);

// CR LF and lone CR become LF, as a text-mode reader would see them.
void normalize_newlines(QString &text);

// Number of Unicode code points in text[0, utf16_end).
qsizetype code_points_before(const QString &text, qsizetype utf16_end) noexcept;

// UTF-16 index of the code point with the given code-point index
// (clamped to the text's length).
qsizetype utf16_index_of_code_point(const QString &text, qsizetype code_point) noexcept;

} // namespace TextCodec
