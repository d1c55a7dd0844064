#pragma once

#include "base/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <variant>
#include <vector>

// Builds a Word document (.docx) and writes it in one go, on one A4 section
// with 2.54 cm margins. Paragraphs are built run by run: begin one (a
// heading, a plain, list, quote, code or rule paragraph), then add text
// runs, line breaks and inline pictures to it. Runs may be bold, italic,
// struck, underlined, highlighted, monospaced or raised, and may open a web
// address (a w:hyperlink with an external relationship). Lists are numbered
// through numbering.xml, each list a sequence of its own (bullets or
// decimals, nine levels indented step by step). Tables span the text width,
// with borders on every cell and their first row repeated as a header.
//
// The styles are Word's own (Normal, heading 1-6, List Bullet, List Number,
// Quote, HTML Preformatted, Hyperlink), so the document's outline, lists
// and code behave as if written in Word.
//
// Text is stored as given, tabs and line breaks as Word's own, except the
// characters XML 1.0 cannot hold (other control characters, U+FFFE, U+FFFF,
// lone surrogates), which are dropped. Lengths are in EMU (914400 per inch).
//
// Failures return a Result whose message is ready to show; a failed picture
// adds nothing. save() replaces an existing file only with a complete
// document.
class DocxWriter
{
public:
    enum class ParagraphStyle { Normal, ListBullet, ListNumber, Quote, Code, Rule };
    enum class ListKind { Bullet, Decimal };
    enum class Alignment { Start, Centre, End };

    // How a run of text looks.
    struct Format
    {
        bool bold = false;
        bool italic = false;
        bool strike = false;
        bool underline = false;
        bool highlight = false;
        bool monospace = false;
        bool superscript = false;

        bool operator==(const Format &) const = default;
    };

    // Where a paragraph stands: each block quote and list around it indents
    // it one step. A paragraph given a list (from add_list) carries that
    // list's marker at level list_depth - 1; hang_first_line starts the first
    // line where a marker would stand without one (a task item's box).
    struct Placement
    {
        int quote_depth = 0;
        int list_depth = 0;
        int list = 0;
        bool hang_first_line = false;
        Alignment alignment = Alignment::Start;
    };

    struct Size
    {
        qint64 width = 0;
        qint64 height = 0;

        bool operator==(const Size &) const = default;
    };

    static constexpr qint64 emu_per_pixel = 9525; // at 96 dpi
    static constexpr qint64 emu_per_twip = 635;
    static constexpr int indent_step_twips = 720;
    static constexpr int cell_margin_twips = 108;

    // Whole paragraphs of plain text. Heading levels outside 1..6 are
    // brought into it; List Bullet paragraphs added this way share one list.
    void add_heading(const QString &text, int level);
    void add_paragraph(const QString &text, ParagraphStyle style = ParagraphStyle::Normal);
    // Appends a paragraph holding the picture at its natural size (pixels at
    // 96 dpi) and returns the picture's index. PNG, JPEG, GIF and BMP are
    // stored as they are; any other format Qt reads is stored as PNG.
    Result<int> add_picture(const QString &path);

    // Paragraphs built run by run. Runs go to the paragraph begun last; one
    // added when none is open begins a plain paragraph. `link` is an
    // absolute address the run opens; empty for none.
    void begin_heading(int level);
    void begin_paragraph(ParagraphStyle style, const Placement &placement);
    void add_text(const QString &text, const Format &format, const QString &link = {});
    // Overloads, not default arguments: a nested type's member initialisers
    // are not usable in the enclosing class's declarations.
    void begin_paragraph(ParagraphStyle style) { begin_paragraph(style, Placement()); }
    void add_text(const QString &text) { add_text(text, Format()); }
    void add_line_break();
    // The picture at `path` as a run of the open paragraph, as add_picture.
    Result<int> add_inline_picture(const QString &path, const QString &link = {});

    // A numbering sequence of its own for one list, counting from `start`;
    // the value to give Placement::list.
    int add_list(ListKind kind, int start = 1);

    // A table: begin_row and begin_cell open the next row and cell, and the
    // paragraphs begun then go into that cell until end_table(). A row with
    // fewer cells than columns is filled with empty ones.
    void begin_table(const std::vector<Alignment> &columns);
    void begin_row();
    void begin_cell();
    void end_table();

    // `picture` is an index add_picture or add_inline_picture returned
    // (std::out_of_range otherwise).
    Size picture_size(int picture) const;
    void set_picture_size(int picture, Size size);

    void center_last_paragraph();

    qint64 page_width() const { return page_width_twips * emu_per_twip; }
    qint64 left_margin() const { return margin_twips * emu_per_twip; }
    qint64 right_margin() const { return margin_twips * emu_per_twip; }
    static constexpr qint64 text_width_twips = 11906 - 2 * 1440;

    Result<void> save(const QString &path) const;

private:
    static constexpr qint64 page_width_twips = 11906;
    static constexpr qint64 page_height_twips = 16838;
    static constexpr qint64 margin_twips = 1440;

    struct Run
    {
        QString text;
        Format format;
        QString link;
        int picture = -1;
        bool line_break = false;
    };

    struct Paragraph
    {
        ParagraphStyle style = ParagraphStyle::Normal;
        int heading_level = 0; // 1..6 for a heading, which then takes no style
        Placement placement;
        std::vector<Run> runs;
    };

    using Cell = std::vector<Paragraph>;
    struct Table
    {
        std::vector<Alignment> columns;
        std::vector<std::vector<Cell>> rows;
    };
    using Block = std::variant<Paragraph, Table>;

    struct List
    {
        ListKind kind = ListKind::Bullet;
        int start = 1;
    };

    struct Picture
    {
        QString file_name; // as shown in Word's picture properties
        QString extension; // of the stored media, which sets its content type
        QByteArray bytes;
        Size size;
    };

    Paragraph &open_paragraph();
    Paragraph *last_paragraph();
    std::vector<Paragraph> *paragraph_target();
    Result<int> store_picture(const QString &path);
    const Picture &picture_at(int picture) const;

    // The addresses the runs open, each once, in order of first use; a
    // link's relationship is named after its place here.
    struct Links
    {
        std::vector<QString> targets;
        QHash<QString, int> index;
    };
    Links links() const;
    QString paragraph_xml(const Paragraph &paragraph, const Links &links) const;
    QString table_xml(const Table &table, const Links &links) const;
    QString run_xml(const Run &run) const;
    QByteArray document_xml(const Links &links) const;
    QByteArray document_relationships_xml(const Links &links) const;
    QByteArray content_types_xml() const;
    QByteArray numbering_xml() const;

    std::vector<Block> m_blocks;
    bool m_table_open = false;
    std::vector<List> m_lists;
    std::vector<Picture> m_pictures;
};
