#include "storage/search_prefilter.h"

#include "storage/text_codec.h"

#include <cstring>

SearchPrefilter::SearchPrefilter(const QString &lowered_query)
{
    // Longest run of ASCII characters, line breaks excluded: line-break
    // normalisation changes CR bytes, so a run must not span one.
    qsizetype best_start = 0;
    qsizetype best_length = 0;
    qsizetype run_start = 0;
    for (qsizetype i = 0; i <= lowered_query.size(); ++i) {
        const bool in_run = i < lowered_query.size() && lowered_query.at(i).unicode() < 0x80
            && lowered_query.at(i) != QLatin1Char('\n') && lowered_query.at(i) != QLatin1Char('\r');
        if (in_run)
            continue;
        if (i - run_start > best_length) {
            best_start = run_start;
            best_length = i - run_start;
        }
        run_start = i + 1;
    }
    m_needle = lowered_query.mid(best_start, best_length).toStdString();

    for (const Exception &exception : ascii_lowering_exceptions()) {
        if (m_needle.find(exception.ascii) != std::string::npos) {
            const char32_t code_point = exception.code_point;
            m_exception_bytes.push_back(QString::fromUcs4(&code_point, 1).toStdString());
        }
    }
}

bool SearchPrefilter::may_match(std::string_view raw) const
{
    if (m_needle.empty())
        return true;

    m_folded.resize(raw.size());
    char *out = m_folded.data();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        out[i] = static_cast<char>(c + (unsigned(c - 'A') < 26u ? 32 : 0));
    }
    if (::memmem(out, raw.size(), m_needle.data(), m_needle.size()))
        return true;

    for (const std::string &bytes : m_exception_bytes) {
        if (raw.find(bytes) != std::string_view::npos)
            return true;
    }
    // Dropping ill-formed bytes could join text around them into a match.
    return !TextCodec::is_valid_utf8(raw);
}

const std::vector<SearchPrefilter::Exception> &SearchPrefilter::ascii_lowering_exceptions()
{
    static const std::vector<Exception> exceptions = {
        {U'\u0130', 'i'}, // LATIN CAPITAL LETTER I WITH DOT ABOVE -> "i" + U+0307
        {U'\u212A', 'k'}, // KELVIN SIGN -> "k"
    };
    return exceptions;
}
