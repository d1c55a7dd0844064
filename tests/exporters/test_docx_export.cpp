/*
 * Checks finer structure of the DOCX export: each run's character formats and hyperlinks,
 * paragraph styles and indentation, list numbering, and a table. exported() builds a vault with
 * two pictures, exports a Markdown text with the vault's file store, and runs one of four
 * python-docx scripts over the result, each printing one line per paragraph or table row. Data
 * rows pair a Markdown text with the lines its script should print.
 */
#include "exporters/document_exporter.h"
#include "storage/file_manager.h"

#include "support/cout_capture.h"
#include "support/python_docx.h"
#include "support/vault_fixture.h"

#include <QImage>
#include <QtTest>

namespace {

// Each paragraph as its style, then its runs in order, hyperlinks' runs
// included: the text (a line break written \n, a picture as its size in
// EMU), its format in braces (b bold, i italic, s struck, u underlined,
// h highlighted, m in the monospace font, ^ raised) and the address it
// opens in angle brackets.
const QString runs_script = QStringLiteral(R"py(
import sys
import docx
from docx.oxml.ns import qn
from docx.text.run import Run
d = docx.Document(sys.argv[1])
def describe(r, link):
    extents = r._r.xpath('.//wp:inline/wp:extent')
    text = 'imagen %sx%s' % (extents[0].get('cx'), extents[0].get('cy')) if extents else r.text
    f = r.font
    flags = ''.join(flag for flag, on in (('b', r.bold), ('i', r.italic), ('s', f.strike), ('u', r.underline),
                    ('h', f.highlight_color is not None), ('m', f.name == 'DejaVu Sans Mono'),
                    ('^', f.superscript)) if on)
    return text.replace('\n', '\\n') + ('{%s}' % flags if flags else '') + ('<%s>' % link if link else '')
for p in d.paragraphs:
    parts = [p.style.name]
    for child in p._p.iterchildren():
        if child.tag == qn('w:r'):
            parts.append(describe(Run(child, p), None))
        elif child.tag == qn('w:hyperlink'):
            target = d.part.rels[child.get(qn('r:id'))].target_ref
            parts += [describe(Run(r, p), target) for r in child.iterchildren(qn('w:r'))]
    print('|'.join(parts))
)py");

// Each paragraph as its style, text, the font its style sets, and its left
// indentation in twips when it has one.
const QString blocks_script = QStringLiteral(R"py(
import sys
import docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    parts = [p.style.name, p.text.replace('\t', '\\t').replace('\n', '\\n')]
    if p.style.font.name:
        parts.append(p.style.font.name)
    if p.paragraph_format.left_indent is not None:
        parts.append('sangría %d' % (p.paragraph_format.left_indent / 635))
    print('|'.join(parts))
)py");

// Each list paragraph as its text, then where numbering.xml leads its
// number: the format and start of its level, the level, and which list it
// belongs to (1 for the first numbering met, 2 for the next...); "-" for a
// paragraph without a number.
const QString numbering_script = QStringLiteral(R"py(
import sys
import docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
numbering = d.part.numbering_part.element
lists = []
for p in d.paragraphs:
    ids = p._p.xpath('w:pPr/w:numPr/w:numId/@w:val')
    if not ids:
        print(p.text + '|-')
        continue
    level = p._p.xpath('w:pPr/w:numPr/w:ilvl/@w:val')[0]
    num = numbering.xpath('w:num[@w:numId="%s"]' % ids[0])[0]
    abstract = num.xpath('w:abstractNumId/@w:val')[0]
    definition = numbering.xpath('w:abstractNum[@w:abstractNumId="%s"]/w:lvl[@w:ilvl="%s"]' % (abstract, level))[0]
    start = (num.xpath('w:lvlOverride[@w:ilvl="%s"]/w:startOverride/@w:val' % level)
             or definition.xpath('w:start/@w:val'))[0]
    if ids[0] not in lists:
        lists.append(ids[0])
    print('|'.join([p.text, definition.find(qn('w:numFmt')).get(qn('w:val')), 'desde ' + start, 'nivel ' + level,
                    'lista %d' % (lists.index(ids[0]) + 1)]))
)py");

// The first table: its width and borders, then each row as header or not
// and its cells' text, whether all of a cell's runs are bold (/b) and its
// alignment (/centro, /derecha).
const QString table_script = QStringLiteral(R"py(
import sys
import docx
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
t = d.tables[0]
width = t._tbl.tblPr.find(qn('w:tblW'))
borders = t._tbl.tblPr.find(qn('w:tblBorders'))
print('ancho', width.get(qn('w:w')), width.get(qn('w:type')), 'bordes',
      ','.join(b.tag.split('}')[1] + ':' + b.get(qn('w:val')) for b in borders))
for row in t.rows:
    parts = ['cabecera' if row._tr.xpath('w:trPr/w:tblHeader') else 'fila']
    for cell in row.cells:
        text = cell.text
        runs = [r for p in cell.paragraphs for r in p.runs]
        if runs and all(r.bold for r in runs):
            text += '/b'
        alignment = cell.paragraphs[0].alignment
        text += {WD_ALIGN_PARAGRAPH.CENTER: '/centro', WD_ALIGN_PARAGRAPH.RIGHT: '/derecha'}.get(alignment, '')
        parts.append(text)
    print('|'.join(parts))
)py");

// A solid PNG of the given pixel size; only the size matters, since it decides the picture extents
// expected below.
void add_picture(const VaultFixture &vault, const QString &relative, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    vault.add(relative);
    image.save(vault.path(relative), "PNG");
}

// Exports `markdown` from a vault holding two pictures and reads the result
// with `script`.
QStringList exported(const QString &markdown, const QString &script)
{
    VaultFixture fx;
    // At 9525 EMU per pixel, foto's 100x50 px are 952500x476250 and icono's 16x16 px are
    // 152400x152400.
    add_picture(fx, QStringLiteral("images/foto.png"), QSize(100, 50));
    add_picture(fx, QStringLiteral("images/icono.png"), QSize(16, 16));
    const QString output = fx.outside(QStringLiteral("nota.docx"));
    CoutCapture out;
    // A failed export or any printed line comes back as one marker line holding the printed text,
    // so the comparison fails and shows why; every row therefore expects a silent export.
    if (!DocumentExporter(std::make_shared<const FileManager>(fx.root())).export_docx(markdown, output))
        return {QStringLiteral("<export failed: %1>").arg(out.text())};
    if (!out.text().isEmpty())
        return {QStringLiteral("<printed: %1>").arg(out.text())};
    return read_with_python_docx(script, output);
}

} // namespace

class TestDocxExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inlineRuns_data();
    void inlineRuns();
    void blocks_data();
    void blocks();
    void listNumbering_data();
    void listNumbering();
    void table();
};

// clang-format off
void TestDocxExport::inlineRuns_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("paragraphs"); // as runs_script reads them

    // Each mark closes its own run: ***ambas*** is one run both bold and italic, and the spaces
    // between are unformatted runs.
    QTest::newRow("nominal: bold, italic and both")
        << "**negrita** *cursiva* ***ambas***"
        << QStringList{"Normal|negrita{b}| |cursiva{i}| |ambas{bi}"};
    QTest::newRow("nominal: struck text and inline code in the monospace font")
        << "~~tachado~~ y `x = 1`" << QStringList{"Normal|tachado{s}| y |x = 1{m}"};
    // Marks combine: the highlight inside bold gives {bh}, and the space between the two inner
    // marks is still bold, {b}.
    QTest::newRow("nominal: the editor's highlight and underline, also inside other marks")
        << "==resaltado== y <u>subrayado</u>, **==a== <u>b</u>**"
        << QStringList{"Normal|resaltado{h}| y |subrayado{u}|, |a{bh}| {b}|b{bu}"};
    // Each run of the link text carries the address, & and query kept; a bare address becomes a
    // hyperlink whose text is the address itself.
    QTest::newRow("nominal: web links and autolinks as hyperlinks to their address")
        << "[el **sitio**](https://example.org/a?b=1&c=2) y https://nodra.org"
        << QStringList{"Normal|el <https://example.org/a?b=1&c=2>|sitio{b}<https://example.org/a?b=1&c=2>| y "
                       "|https://nodra.org<https://nodra.org>"};
    // Wiki and note links keep only their visible text, all in one plain run: the alias trimmed,
    // the note name without folder or section, a heading target without its #, and a Markdown
    // link's label.
    QTest::newRow("nominal: note links as their text, never as links")
        << "[[Título]], [[ Título | alias ]], [[carpeta/Otra#Sección]], [[#Arriba]] y [la otra](Otra%20nota.md)"
        << QStringList{"Normal|Título, alias, Otra, Arriba y la otra"};
    // icono|400 stays at 16 px, 152400 = 16 × 9525, as a wiki width never enlarges; the text
    // between the pictures is its own run.
    QTest::newRow("nominal: two wiki pictures on one line, the text between kept")
        << "![[foto.png]] y ![[icono.png|400]]"
        << QStringList{"Normal|imagen 952500x476250| y |imagen 152400x152400"};
    // The attachment anchor and span give their text, &nbsp; becomes U+00A0 in the same run, and
    // <br> a separate line-break run.
    QTest::newRow("nominal: attachment anchors and inline HTML as their text, &nbsp; a non-breaking space")
        << "Ver <a href=\"attachment://3\">informe.pdf</a>&nbsp;ya <span style=\"color:red\">rojo</span><br>fin"
        << QStringList{"Normal|Ver informe.pdf\u00A0ya rojo|\\n|fin"};
    // Footnotes are numbered in order of first reference, so [^b] is 1; the notes follow an empty
    // paragraph, in that numbered order rather than the order they were written.
    QTest::newRow("nominal: footnote reference raised, numbered by first use")
        << "Dato[^b] y otro[^a].\n\n[^a]: Segunda.\n[^b]: Primera."
        << QStringList{"Normal|Dato|1{^}| y otro|2{^}|.", "Normal", "Normal|1{^}| |Primera.",
                       "Normal|2{^}| |Segunda."};
    QTest::newRow("robustness: marks inside code stay as written")
        << "`==no== [[no]] <u>no</u> ![[foto.png]]`"
        << QStringList{"Normal|==no== [[no]] <u>no</u> ![[foto.png]]{m}"};
    // A highlight does not cross a line break: the second pair of == straddles one, so both
    // markers stay as text.
    QTest::newRow("robustness: a highlight marker without a partner on its line stays text")
        << "a ==b== c ==\nd== e"
        << QStringList{"Normal|a |b{h}| c ==|\\n|d== e"};
    QTest::newRow("robustness: an underline left open runs to the end of the paragraph only")
        << "<u>abierto\n\ndespués" << QStringList{"Normal|abierto{u}", "Normal|después"};
    // <, & and quotes survive as text, while U+0001 and U+FFFF, which XML 1.0 cannot hold, are
    // dropped.
    QTest::newRow("robustness: markup characters and characters XML cannot hold")
        << "1 < 2 & \"x\" 'y' \u0001fin\uFFFF" << QStringList{"Normal|1 < 2 & \"x\" 'y' fin"};
}
// clang-format on

void TestDocxExport::inlineRuns()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, paragraphs);
    QCOMPARE(exported(markdown, runs_script), paragraphs);
}

// clang-format off
void TestDocxExport::blocks_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("paragraphs"); // as blocks_script reads them

    QTest::newRow("nominal: six heading levels as Word's six heading styles")
        << "# a\n## b\n### c\n#### d\n##### e\n###### f"
        << QStringList{"Heading 1|a", "Heading 2|b", "Heading 3|c", "Heading 4|d", "Heading 5|e", "Heading 6|f"};
    // The fence and language name are dropped; each line, the empty one too, is a paragraph in a
    // style whose font is DejaVu Sans Mono, with leading spaces and the tab kept.
    QTest::newRow("nominal: code block one paragraph per line, spaces and tabs kept, markup not read")
        << "```python\n  x  = **1**\n\n\tfin\n```"
        << QStringList{"HTML Preformatted|  x  = **1**|DejaVu Sans Mono", "HTML Preformatted||DejaVu Sans Mono",
                       "HTML Preformatted|\\tfin|DejaVu Sans Mono"};
    // Indentation is read in twips (EMU divided by 635): 720 per quote level, so the nested quote
    // sits at 1440.
    QTest::newRow("nominal: block quotes indented a step per level")
        << "> cita\n>\n> > dentro\n\nfuera"
        << QStringList{"Quote|cita|sangría 720", "Quote|dentro|sangría 1440", "Normal|fuera"};
    // Task items start with ☐ or ☑ before their text; the sub-list sits one step deeper at 1440,
    // and the item's continuation paragraph is Normal yet keeps the item's 720.
    QTest::newRow("nominal: task items open with their box, nested lists indented a level deeper")
        << "- [ ] pendiente\n- [x] hecha\n  - sub\n\n  sigue"
        << QStringList{"List Bullet|☐ pendiente|sangría 720", "List Bullet|☑ hecha|sangría 720",
                       "List Bullet|sub|sangría 1440", "Normal|sigue|sangría 720"};
    // Tags are stripped and entities decoded: &nbsp; to U+00A0, &amp; to &, &#241; to ñ.
    QTest::newRow("nominal: raw HTML block as its visible text")
        << "<div>\n<b>Hola</b>&nbsp;mundo &amp; &#241;\n</div>\n\ntexto"
        << QStringList{"Normal|Hola\u00A0mundo & ñ", "Normal|texto"};
    // An item with no text still gets its List Number paragraph and indentation.
    QTest::newRow("robustness: empty list item still a list paragraph")
        << "1. uno\n2.\n3. tres" << QStringList{"List Number|uno|sangría 720", "List Number||sangría 720",
                                                "List Number|tres|sangría 720"};
}
// clang-format on

void TestDocxExport::blocks()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, paragraphs);
    QCOMPARE(exported(markdown, blocks_script), paragraphs);
}

// clang-format off
void TestDocxExport::listNumbering_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("paragraphs"); // as numbering_script reads them

    // The first number sets the start, 3, kept for the whole list; the nested bullets form a
    // separate numbering at level 1, and cinco returns to list 1.
    QTest::newRow("nominal: numbered list counts from its start, bullets nested a level deeper")
        << "3. tres\n4. cuatro\n   - sub\n5. cinco"
        << QStringList{"tres|decimal|desde 3|nivel 0|lista 1", "cuatro|decimal|desde 3|nivel 0|lista 1",
                       "sub|bullet|desde 1|nivel 1|lista 2", "cinco|decimal|desde 3|nivel 0|lista 1"};
    // A list after other text gets a new numbering that starts again at 1, and a bullet list gets
    // its own too.
    QTest::newRow("nominal: every numbered list restarts")
        << "1. a\n2. b\n\ntexto\n\n1. c\n\n- d"
        << QStringList{"a|decimal|desde 1|nivel 0|lista 1", "b|decimal|desde 1|nivel 0|lista 1", "texto|-",
                       "c|decimal|desde 1|nivel 0|lista 2", "d|bullet|desde 1|nivel 0|lista 3"};
    // An unordered task item carries no numbering at all, its box in its place; a numbered task
    // item keeps its number and box.
    QTest::newRow("nominal: a task's box replaces a bullet, a number stays")
        << "- [ ] t\n\n1. [x] u\n2. v"
        << QStringList{"☐ t|-", "☑ u|decimal|desde 1|nivel 0|lista 1", "v|decimal|desde 1|nivel 0|lista 1"};
    // Levels 0 to 8 are used; the tenth nesting stays at level 8, while each nested list still
    // gets a numbering of its own.
    QTest::newRow("robustness: lists nested deeper than Word's nine levels stay on the last")
        << "- 1\n  - 2\n    - 3\n      - 4\n        - 5\n          - 6\n            - 7\n              - 8\n"
           "                - 9\n                  - 10"
        << QStringList{"1|bullet|desde 1|nivel 0|lista 1", "2|bullet|desde 1|nivel 1|lista 2",
                       "3|bullet|desde 1|nivel 2|lista 3", "4|bullet|desde 1|nivel 3|lista 4",
                       "5|bullet|desde 1|nivel 4|lista 5", "6|bullet|desde 1|nivel 5|lista 6",
                       "7|bullet|desde 1|nivel 6|lista 7", "8|bullet|desde 1|nivel 7|lista 8",
                       "9|bullet|desde 1|nivel 8|lista 9", "10|bullet|desde 1|nivel 8|lista 10"};
}
// clang-format on

void TestDocxExport::listNumbering()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, paragraphs);
    QCOMPARE(exported(markdown, numbering_script), paragraphs);
}

void TestDocxExport::table()
{
    // A short row is filled with an empty cell; a pipe escaped in a cell is text.
    const QStringList read = exported(QStringLiteral("| Nombre | Cantidad | Nota |\n|:--|--:|:-:|\n"
                                                     "| **pan** | 2 | a \\| b |\n| sal |\n"),
                                      table_script);
    // 5000 pct is the full width in fiftieths of a percent, with single borders all round and
    // inside. The header row is bold; the separator's :--, --: and :-: give the first column no
    // centre or right alignment and set right and centre, kept by the empty cells added to the
    // short row.
    QCOMPARE(read,
             QStringList({
                 "ancho 5000 pct bordes top:single,left:single,bottom:single,right:single,insideH:single,"
                 "insideV:single",
                 "cabecera|Nombre/b|Cantidad/b/derecha|Nota/b/centro",
                 "fila|pan/b|2/derecha|a | b/centro",
                 "fila|sal|/derecha|/centro",
             }));
}

QTEST_MAIN(TestDocxExport)
#include "test_docx_export.moc"
