#include "storage/text_codec.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)

// The lookup-table validation of Keiser and Lemire ("Validating UTF-8 in less
// than one instruction per byte", 2021). Each byte is checked against the one
// before it through three 16-entry tables (high and low half of the previous
// byte, high half of this one); every bit names one way a pair can be wrong.
// The third and fourth bytes of long sequences are checked by looking two and
// three bytes back. A block ending inside a sequence must be followed by its
// continuation, which the next block checks; the end of the input is padded
// with zeros, which no sequence may be cut by.
__attribute__((target("ssse3"))) bool is_valid_utf8_ssse3(const unsigned char *data, std::size_t size) noexcept
{
    constexpr char too_short = 1 << 0; // a lead or ASCII byte where a continuation was due
    constexpr char too_long = 1 << 1; // a continuation after ASCII
    constexpr char overlong_3 = 1 << 2;
    constexpr char too_large = 1 << 3; // above U+10FFFF
    constexpr char surrogate = 1 << 4;
    constexpr char overlong_2 = 1 << 5;
    constexpr char too_large_1000 = 1 << 6;
    constexpr char overlong_4 = 1 << 6;
    constexpr char two_continuations = char(1 << 7);
    constexpr char carry = too_short | too_long | two_continuations;

    const __m128i previous_high_table = _mm_setr_epi8(
        too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long, two_continuations,
        two_continuations, two_continuations, two_continuations, too_short | overlong_2, too_short,
        too_short | overlong_3 | surrogate, too_short | too_large | too_large_1000 | overlong_4);
    const __m128i previous_low_table = _mm_setr_epi8(
        carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry, carry, carry | too_large,
        carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
        carry | too_large | too_large_1000, carry | too_large | too_large_1000, carry | too_large | too_large_1000,
        carry | too_large | too_large_1000, carry | too_large | too_large_1000,
        carry | too_large | too_large_1000 | surrogate, carry | too_large | too_large_1000,
        carry | too_large | too_large_1000);
    constexpr char continuation_8
        = too_long | overlong_2 | two_continuations | overlong_3 | too_large_1000 | overlong_4;
    constexpr char continuation_9 = too_long | overlong_2 | two_continuations | overlong_3 | too_large;
    constexpr char continuation_ab = too_long | overlong_2 | two_continuations | surrogate | too_large;
    const __m128i current_high_table = _mm_setr_epi8(
        too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short, continuation_8,
        continuation_9, continuation_ab, continuation_ab, too_short, too_short, too_short, too_short);
    // Past these, a byte at the end of a block starts a sequence the block cuts.
    const __m128i incomplete_limits
        = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xEF), char(0xDF), char(0xBF));
    const __m128i low_nibble = _mm_set1_epi8(0x0F);

    __m128i error = _mm_setzero_si128();
    __m128i previous = _mm_setzero_si128();
    __m128i previous_incomplete = _mm_setzero_si128();
    for (std::size_t i = 0; i < size; i += 16) {
        __m128i input;
        if (i + 16 <= size) {
            input = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        } else {
            alignas(16) unsigned char tail[16] = {};
            std::memcpy(tail, data + i, size - i);
            input = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
        }
        if (_mm_movemask_epi8(input) == 0) {
            error = _mm_or_si128(error, previous_incomplete);
            previous_incomplete = _mm_setzero_si128();
            previous = input;
            continue;
        }
        const __m128i previous_1 = _mm_alignr_epi8(input, previous, 15);
        const __m128i previous_high = _mm_and_si128(_mm_srli_epi16(previous_1, 4), low_nibble);
        const __m128i input_high = _mm_and_si128(_mm_srli_epi16(input, 4), low_nibble);
        const __m128i special
            = _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(previous_high_table, previous_high),
                                          _mm_shuffle_epi8(previous_low_table, _mm_and_si128(previous_1, low_nibble))),
                            _mm_shuffle_epi8(current_high_table, input_high));
        // Only 111_____ two bytes back, or 1111____ three bytes back, call for
        // a continuation that the pair check alone would take for two in a row.
        const __m128i third_byte = _mm_subs_epu8(_mm_alignr_epi8(input, previous, 14), _mm_set1_epi8(0x60));
        const __m128i fourth_byte = _mm_subs_epu8(_mm_alignr_epi8(input, previous, 13), _mm_set1_epi8(0x70));
        const __m128i must_continue = _mm_and_si128(_mm_or_si128(third_byte, fourth_byte), _mm_set1_epi8(char(0x80)));
        error = _mm_or_si128(error, _mm_xor_si128(must_continue, special));
        previous_incomplete = _mm_subs_epu8(input, incomplete_limits);
        previous = input;
    }
    error = _mm_or_si128(error, previous_incomplete);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

#endif

} // namespace

bool is_valid_utf8(std::string_view bytes) noexcept
{
#if defined(__x86_64__)
    static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
    if (has_ssse3)
        return is_valid_utf8_ssse3(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
#endif
    return valid_utf8_prefix(bytes) == bytes.size();
}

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
