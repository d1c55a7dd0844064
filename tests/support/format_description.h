#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>

// Reads back the display formats a highlighter gave a block, as compact text.

// The display format at `position` of `block` (the last range covering it wins).
inline QTextCharFormat format_at(const QTextBlock &block, int position)
{
    QTextCharFormat format;
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (position >= range.start && position < range.start + range.length)
            format = range.format;
    }
    return format;
}

inline bool is_hidden_format(const QTextCharFormat &format)
{
    return format.foreground().color().alpha() == 0 && format.intProperty(QTextFormat::FontPixelSize) == 1;
}

// One letter per character of the line: h hidden, g gray, b bold, i italic,
// u underlined link, c inline code, m marked (highlight), . anything else.
inline QString describe_formats(const QTextBlock &block)
{
    QString out;
    for (int i = 0; i < block.text().size(); ++i) {
        const QTextCharFormat f = format_at(block, i);
        if (is_hidden_format(f))
            out += QLatin1Char('h');
        else if (f.foreground().color() == QColor(QStringLiteral("gray")))
            out += QLatin1Char('g');
        else if (f.fontUnderline())
            out += QLatin1Char('u');
        else if (f.background().style() != Qt::NoBrush)
            out += QLatin1Char('m');
        else if (f.fontItalic() && f.fontFamilies().toStringList().contains(QStringLiteral("Consolas")))
            out += QLatin1Char('c');
        else if (f.fontWeight() == QFont::Bold)
            out += QLatin1Char('b');
        else if (f.fontItalic())
            out += QLatin1Char('i');
        else
            out += QLatin1Char('.');
    }
    return out;
}
