/*
 * Converts between file-name bytes and id text: decode keeps each valid UTF-8 run and escapes the
 * byte that ends it, and encode writes runs of text back as UTF-8, turning each lone surrogate
 * into a byte.
 */
#include "storage/file_name_codec.h"

#include "storage/text_codec.h"

namespace FileNameCodec {

QString decode(std::string_view bytes)
{
    QString name;
    name.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        const std::size_t valid = TextCodec::valid_utf8_prefix(bytes);
        name += QString::fromUtf8(bytes.data(), qsizetype(valid));
        if (valid == bytes.size())
            break;
        // For the bytes "caf\xE9", valid is 3, so "caf" is kept and 0xE9 becomes U+DCE9; the loop
        // then goes on after that one byte.
        name += QChar(char16_t(0xDC00 + static_cast<unsigned char>(bytes[valid])));
        bytes.remove_prefix(valid + 1);
    }
    return name;
}

std::string encode(QStringView name)
{
    std::string bytes;
    bytes.reserve(std::size_t(name.size()));
    qsizetype run_start = 0;
    auto flush = [&](qsizetype end) {
        if (end > run_start)
            bytes += name.mid(run_start, end - run_start).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            ++i; // a proper pair stays in the run
            continue;
        }
        if (!QChar::isSurrogate(unit))
            continue;
        // The plain run before this surrogate is written first, so the bytes keep the name's
        // order.
        flush(i);
        if (unit >= 0xDC80 && unit <= 0xDCFF)
            bytes += char(unit - 0xDC00);
        else
            bytes += "\xEF\xBF\xBD"; // U+FFFD
        run_start = i + 1;
    }
    flush(name.size());
    return bytes;
}

} // namespace FileNameCodec
