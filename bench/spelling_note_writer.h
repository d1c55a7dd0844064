#pragma once

#include <QString>

#include <cstdint>
#include <random>

// A long note of made-up Spanish-looking words (two to four syllables
// drawn from a seed), so that spelling it meets tens of thousands of
// different words, real ones and misspelt ones, as a user's long note does;
// the benchmark note of NoteWriter repeats a few dozen.
inline QString spanish_like_note(qsizetype target_chars, std::uint32_t seed)
{
    static const char *const syllables[]
        = {"ca",  "sa", "ma", "ción", "ño", "tor", "la", "re", "mi",  "pe", "do", "bra", "gue", "qui",
           "lló", "ta", "ne", "ra",   "rí", "es",  "co", "mo", "pan", "to", "se", "lu",  "ve",  "zá"};
    constexpr std::uint32_t count = sizeof syllables / sizeof syllables[0];
    std::mt19937 engine(seed);
    QString text;
    text.reserve(target_chars + 256);
    int in_line = 0;
    while (text.size() < target_chars) {
        const std::uint32_t length = 2 + engine() % 3;
        for (std::uint32_t i = 0; i < length; ++i)
            text += QString::fromUtf8(syllables[engine() % count]);
        if (++in_line == 12) {
            text += QStringLiteral(".\n");
            in_line = 0;
        } else {
            text += QLatin1Char(' ');
        }
    }
    return text;
}
