#include "storage/search_prefilter.h"

#include "storage/text_fold.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr char marker = '\x80';

// A character's contribution to the skeleton (see the class comment).
std::string skeleton_of(char32_t code_point)
{
    const QString folded = TextFold::fold(QString::fromUcs4(&code_point, 1));
    std::string out;
    for (const QChar unit : folded)
        out += unit.unicode() < 0x80 ? char(unit.unicode()) : marker;
    return out;
}

// Every character of the Basic Multilingual Plane, worked out once.
const std::vector<std::string> &bmp_skeletons()
{
    static const std::vector<std::string> table = [] {
        std::vector<std::string> skeletons(0x10000);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c < 0xD800 || c > 0xDFFF)
                skeletons[c] = skeleton_of(c);
        }
        return skeletons;
    }();
    return table;
}

// The code point of a well-formed UTF-8 sequence at `at`, and its length;
// 0 when the bytes there are not one.
int decode(std::string_view raw, std::size_t at, char32_t &code_point)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(raw[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + std::size_t(length) > raw.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + std::size_t(i));
        if ((next & 0xC0) != 0x80)
            return 0;
        code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

SearchPrefilter::SearchPrefilter(const QString &folded_query)
{
    // Longest run of ASCII characters, line breaks excluded: line-break
    // normalisation changes CR bytes, so a run must not span one.
    qsizetype best_start = 0;
    qsizetype best_length = 0;
    qsizetype run_start = 0;
    for (qsizetype i = 0; i <= folded_query.size(); ++i) {
        const bool in_run = i < folded_query.size() && folded_query.at(i).unicode() < 0x80
            && folded_query.at(i) != QLatin1Char('\n') && folded_query.at(i) != QLatin1Char('\r');
        if (in_run)
            continue;
        if (i - run_start > best_length) {
            best_start = run_start;
            best_length = i - run_start;
        }
        run_start = i + 1;
    }
    m_needle = folded_query.mid(best_start, best_length).toStdString();
    if (!m_needle.empty())
        bmp_skeletons(); // built here, not by the first note
}

bool SearchPrefilter::may_match(std::string_view raw) const
{
    if (m_needle.empty())
        return true;
    const std::vector<std::string> &table = bmp_skeletons();
    // Written in place: most of a note is ASCII, one byte in, one byte out.
    m_skeleton.resize(raw.size() + 16);
    char *out = m_skeleton.data();
    std::size_t length = 0;
    for (std::size_t i = 0; i < raw.size();) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        if (c < 0x80) {
            out[length++] = static_cast<char>(c + (unsigned(c - 'A') < 26u ? 32 : 0));
            ++i;
            continue;
        }
        char32_t code_point = 0;
        const int bytes = decode(raw, i, code_point);
        if (bytes == 0)
            return true; // dropping ill-formed bytes could join text around them into a match
        const std::string piece = code_point < 0x10000 ? std::string() : skeleton_of(code_point);
        const std::string &part = code_point < 0x10000 ? table[code_point] : piece;
        if (length + part.size() > m_skeleton.size()) {
            m_skeleton.resize(length + part.size() + (raw.size() - i) + 16);
            out = m_skeleton.data();
        }
        std::memcpy(out + length, part.data(), part.size());
        length += part.size();
        i += std::size_t(bytes);
    }
    return ::memmem(out, length, m_needle.data(), m_needle.size()) != nullptr;
}
