#include "storage/text_codec.h"

#include <cstdint>
#include <cstring>

namespace TextCodec {

namespace {

// Number of bytes of the well-formed sequence starting at p, or 0.
inline std::size_t sequence_length(const unsigned char *p, std::size_t left) noexcept
{
    const unsigned char b0 = p[0];
    if (b0 < 0x80)
        return 1;
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return left >= 2 && continuation(p[1]) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3 || !continuation(p[1]) || !continuation(p[2]))
            return 0;
        if (b0 == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (b0 == 0xED && p[1] > 0x9F)
            return 0; // surrogate
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3]))
            return 0;
        if (b0 == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (b0 == 0xF4 && p[1] > 0x8F)
            return 0; // above U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) noexcept
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        // Notes are mostly ASCII: skip eight plain bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t chunk;
            std::memcpy(&chunk, data + i, sizeof chunk);
            if (chunk & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const std::size_t len = sequence_length(data + i, size - i);
        if (len == 0)
            return i;
        i += len;
    }
    return size;
}

QString decode_utf8_lenient(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t good = valid_utf8_prefix(bytes);
        out += QString::fromUtf8(bytes.data(), qsizetype(good));
        bytes.remove_prefix(good);
        if (!bytes.empty())
            bytes.remove_prefix(1); // the first byte of an ill-formed sequence
    }
    return out;
}

void normalize_newlines(QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

qsizetype code_points_before(const QString &text, qsizetype utf16_end) noexcept
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < utf16_end && i < text.size(); ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

qsizetype utf16_index_of_code_point(const QString &text, qsizetype code_point) noexcept
{
    qsizetype i = 0;
    for (qsizetype seen = 0; seen < code_point && i < text.size(); ++seen) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            i += 2;
        else
            i += 1;
    }
    return i;
}

} // namespace TextCodec
