#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Builds a Word document (.docx) paragraph by paragraph and writes it in one
// go: headings of three levels, plain and bulleted paragraphs, and pictures
// inline in a paragraph of their own, on one A4 section with 2.54 cm margins.
// The styles are Word's own (Normal, heading 1-3, List Bullet), so the
// document's outline and bullets behave as if written in Word.
//
// Text is stored as given, tabs and line breaks as Word's own, except the
// characters XML 1.0 cannot hold (other control characters, U+FFFE, U+FFFF,
// lone surrogates), which are dropped. Lengths are in EMU (914400 per inch).
//
// Failures throw ExportError with a message ready to show; a failed
// add_picture adds nothing. save() replaces an existing file only with a
// complete document.
class DocxWriter
{
public:
    enum class ParagraphStyle { Normal, ListBullet };

    struct Size
    {
        qint64 width = 0;
        qint64 height = 0;

        bool operator==(const Size &) const = default;
    };

    static constexpr qint64 emu_per_pixel = 9525; // at 96 dpi
    static constexpr qint64 emu_per_twip = 635;

    // Levels outside 1..3 are brought into it.
    void add_heading(const QString &text, int level);
    void add_paragraph(const QString &text, ParagraphStyle style = ParagraphStyle::Normal);
    // Appends a paragraph holding the picture at its natural size (pixels at
    // 96 dpi) and returns the picture's index. PNG, JPEG, GIF and BMP are
    // stored as they are; any other format Qt reads is stored as PNG.
    int add_picture(const QString &path);
    Size picture_size(int picture) const;
    void set_picture_size(int picture, Size size);

    void center_last_paragraph();

    qint64 page_width() const { return page_width_twips * emu_per_twip; }
    qint64 left_margin() const { return margin_twips * emu_per_twip; }
    qint64 right_margin() const { return margin_twips * emu_per_twip; }

    void save(const QString &path) const;

private:
    static constexpr qint64 page_width_twips = 11906;
    static constexpr qint64 page_height_twips = 16838;
    static constexpr qint64 margin_twips = 1440;

    enum class Kind { Normal, Heading1, Heading2, Heading3, ListBullet, Picture };

    struct Paragraph
    {
        Kind kind = Kind::Normal;
        QString text;
        int picture = -1;
        bool centred = false;
    };

    struct Picture
    {
        QString file_name; // as shown in Word's picture properties
        QString extension; // of the stored media, which sets its content type
        QByteArray bytes;
        Size size;
    };

    static QString style_id(Kind kind); // empty for Normal
    QByteArray document_xml() const;
    QByteArray document_relationships_xml() const;
    QByteArray content_types_xml() const;
    const Picture &picture_at(int picture) const;

    std::vector<Paragraph> m_paragraphs;
    std::vector<Picture> m_pictures;
};
