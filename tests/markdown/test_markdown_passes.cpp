/*
 * Tests three passes that rewrite a parsed MarkdownTree before it renders to HTML: attribute
 * lists, abbreviations and definition lists. Each row parses a note, runs the passes named by its
 * letters in that order on the same tree, and compares the rendered HTML with the expected text.
 * One test sets attributes on a node before the attribute pass runs, to check that existing
 * attributes are merged rather than replaced. The combined rows check that the passes agree when
 * run in the renderer's order and in reverse.
 */
#include "markdown/abbreviations.h"
#include "markdown/attribute_lists.h"
#include "markdown/definition_lists.h"
#include "markdown/markdown_tree.h"

#include <QtTest>

namespace {

using Pass = void (*)(MarkdownTree &);

// One letter a pass: "a" attribute lists, "b" abbreviations, "d" definition
// lists; "abd" is the renderer's order.
Pass pass_named(QChar letter)
{
    // Any letter other than 'a' or 'b' selects definition lists.
    if (letter == QLatin1Char('a'))
        return &AttributeLists::apply;
    if (letter == QLatin1Char('b'))
        return &Abbreviations::apply;
    return &DefinitionLists::apply;
}

QString rendered(const QString &markdown, const QString &passes)
{
    MarkdownTree tree(markdown);
    // Passes run one after another on the same tree, so each sees what the earlier ones left.
    for (QChar letter : passes)
        pass_named(letter)(tree);
    return tree.render_html();
}

} // namespace

class TestMarkdownPasses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void definition_lists_data();
    void definition_lists();
    void abbreviations_data();
    void abbreviations();
    void attribute_lists_data();
    void attribute_lists();
    void attribute_lists_keep_attributes_of_other_passes();
    void passes_together_data();
    void passes_together();
};

// clang-format off
void TestMarkdownPasses::definition_lists_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    // A definition line starts with ":" followed by a blank, which may be a space or a tab, as the
    // next row shows.
    QTest::newRow("nominal: one term, two definitions")
        << "Manzana\n: Fruta del manzano.\n: Color rojo."
        << "<dl>\n<dt>Manzana</dt>\n<dd>Fruta del manzano.</dd>\n<dd>Color rojo.</dd>\n</dl>\n";
    QTest::newRow("nominal: several terms share a definition")
        << "Manzana\nPoma\n:\tFruta."
        << "<dl>\n<dt>Manzana</dt>\n<dt>Poma</dt>\n<dd>Fruta.</dd>\n</dl>\n";
    // A line without the colon continues the open definition, and its break is rendered as <br />.
    QTest::newRow("nominal: a line without colon continues the definition")
        << "Manzana\n: Fruta\ndel manzano.\n: Color."
        << "<dl>\n<dt>Manzana</dt>\n<dd>Fruta<br />\ndel manzano.</dd>\n<dd>Color.</dd>\n</dl>\n";
    QTest::newRow("nominal: inline markup kept in terms and definitions")
        << "*Manzana* `m`\n: **Fruta** de [árbol](https://a.es)"
        << "<dl>\n<dt><em>Manzana</em> <code>m</code></dt>\n"
           "<dd><strong>Fruta</strong> de <a href=\"https://a.es\">árbol</a></dd>\n</dl>\n";
    QTest::newRow("nominal: definition starting with markup")
        << "Manzana\n: *Fruta*"
        << "<dl>\n<dt>Manzana</dt>\n<dd><em>Fruta</em></dd>\n</dl>\n";
    // A blank line between the terms and their definitions wraps each definition in its own
    // paragraph.
    QTest::newRow("nominal: blank line before the definitions makes them paragraphs")
        << "Manzana\nPoma\n\n: Fruta\ndel manzano.\n: Color."
        << "<dl>\n<dt>Manzana</dt>\n<dt>Poma</dt>\n<dd>\n<p>Fruta<br />\ndel manzano.</p>\n</dd>\n"
           "<dd>\n<p>Color.</p>\n</dd>\n</dl>\n";
    // Groups separated by blank lines merge into one list. The last definition, set off by a blank
    // line, belongs to Pera and gets a paragraph.
    QTest::newRow("nominal: groups that follow each other share one list")
        << "Manzana\n: Fruta.\n\nPera\n: Otra fruta.\n\n: Y un color."
        << "<dl>\n<dt>Manzana</dt>\n<dd>Fruta.</dd>\n<dt>Pera</dt>\n<dd>Otra fruta.</dd>\n"
           "<dd>\n<p>Y un color.</p>\n</dd>\n</dl>\n";
    QTest::newRow("nominal: inside a quote and a list item")
        << "> Manzana\n> : Fruta.\n\n- Pera\n  : Fruta."
        << "<blockquote>\n<dl>\n<dt>Manzana</dt>\n<dd>Fruta.</dd>\n</dl>\n</blockquote>\n"
           "<ul>\n<li>\n<dl>\n<dt>Pera</dt>\n<dd>Fruta.</dd>\n</dl>\n</li>\n</ul>\n";
    // A definition needs a term paragraph before it, so a paragraph made only of colon lines is
    // left as it is.
    QTest::newRow("robustness: a paragraph starting with a colon and nothing before stays")
        << ": Fruta.\n: Color." << "<p>: Fruta.<br />\n: Color.</p>\n";
    QTest::newRow("robustness: definitions after a heading stay a paragraph")
        << "# Manzana\n\n: Fruta." << "<h1>Manzana</h1>\n<p>: Fruta.</p>\n";
    QTest::newRow("robustness: a stray colon paragraph is no term for the next one")
        << ": uno\n\n: dos" << "<p>: uno</p>\n<p>: dos</p>\n";
    // A colon not followed by a blank, or in the middle of a line, is plain text.
    QTest::newRow("robustness: colon without a blank after it, or in mid line, is text")
        << "Manzana\n:Fruta\nHora: 10" << "<p>Manzana<br />\n:Fruta<br />\nHora: 10</p>\n";
    QTest::newRow("robustness: code keeps its colon lines")
        << "```\nManzana\n: Fruta\n```\n\n`Manzana`\n`: Fruta`"
        << "<pre><code>Manzana\n: Fruta\n</code></pre>\n<p><code>Manzana</code><br />\n<code>: Fruta</code></p>\n";
}
// clang-format on

void TestMarkdownPasses::definition_lists()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(rendered(markdown, QStringLiteral("d")), html);
}

// clang-format off
void TestMarkdownPasses::abbreviations_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    // Definition lines may follow the text that uses them. A paragraph holding only definitions
    // disappears from the page.
    QTest::newRow("nominal: defined after its use, definitions paragraph removed")
        << "El HTML y el W3C.\n\n*[HTML]: Hyper Text Markup Language\n*[W3C]:  World Wide Web Consortium"
        << "<p>El <abbr title=\"Hyper Text Markup Language\">HTML</abbr> y el "
           "<abbr title=\"World Wide Web Consortium\">W3C</abbr>.</p>\n";
    // Definition lines are removed from a paragraph that also holds text, and the remaining lines
    // close up. PDF is defined but never used, so it leaves no trace.
    QTest::newRow("nominal: definition lines taken out of a paragraph with text")
        << "Uno\n*[W3C]: Consorcio\nW3C\n*[PDF]: Formato"
        << "<p>Uno<br />\n<abbr title=\"Consorcio\">W3C</abbr></p>\n";
    QTest::newRow("nominal: title escaped")
        << "HTML\n\n*[HTML]: Lenguaje \"de marcas\" & <cosas"
        << "<p><abbr title=\"Lenguaje &quot;de marcas&quot; &amp; &lt;cosas\">HTML</abbr></p>\n";
    // Matching prefers the longer abbreviation, so HTML5 is not read as HTML followed by 5, and
    // C++ is not read as C.
    QTest::newRow("nominal: the longer abbreviation wins")
        << "HTML5, C++ y HTML\n\n*[HTML]: Lenguaje\n*[C]: Lenguaje C\n*[HTML5]: Versión 5\n*[C++]: Lenguaje C++"
        << "<p><abbr title=\"Versión 5\">HTML5</abbr>, <abbr title=\"Lenguaje C++\">C++</abbr> y "
           "<abbr title=\"Lenguaje\">HTML</abbr></p>\n";
    QTest::newRow("nominal: punctuation and spaces around a word, and several words")
        << "(HTML) «HTML», Buenos Aires.\n\n*[HTML]: L\n*[Buenos Aires]: Capital"
        << "<p>(<abbr title=\"L\">HTML</abbr>) «<abbr title=\"L\">HTML</abbr>», "
           "<abbr title=\"Capital\">Buenos Aires</abbr>.</p>\n";
    // Digits, underscores and accented letters count as part of a word, and matching is case
    // sensitive, so none of these forms match.
    QTest::newRow("robustness: only whole words, case included")
        << "HTMLs ÁHTML HTMLé xHTML HTML_1 HTML2 html\n\n*[HTML]: L"
        << "<p>HTMLs ÁHTML HTMLé xHTML HTML_1 HTML2 html</p>\n";
    QTest::newRow("nominal: headings, emphasis and link texts")
        << "# HTML\n\n*HTML* [HTML](https://a.es/HTML)\n\n*[HTML]: L"
        << "<h1><abbr title=\"L\">HTML</abbr></h1>\n<p><em><abbr title=\"L\">HTML</abbr></em> "
           "<a href=\"https://a.es/HTML\"><abbr title=\"L\">HTML</abbr></a></p>\n";
    // Code spans, raw HTML attributes, picture descriptions and fenced code are never searched for
    // abbreviations.
    QTest::newRow("robustness: code, raw HTML and picture descriptions untouched")
        << "`HTML` <b title=\"HTML\">x</b> ![HTML](HTML.png)\n\n```\nHTML\n```\n\n*[HTML]: L"
        << "<p><code>HTML</code> <b title=\"HTML\">x</b> <img src=\"HTML.png\" alt=\"HTML\" /></p>\n"
           "<pre><code>HTML\n</code></pre>\n";
    QTest::newRow("robustness: a definition inside code is no definition")
        << "HTML\n`*[HTML]: L`\n\n```\n*[HTML]: L\n```"
        << "<p>HTML<br />\n<code>*[HTML]: L</code></p>\n<pre><code>*[HTML]: L\n</code></pre>\n";
    QTest::newRow("robustness: links showing their own address untouched")
        << "<https://a.es/HTML> www.HTML.es\n\n*[HTML]: L"
        << "<p><a href=\"https://a.es/HTML\">https://a.es/HTML</a> "
           "<a href=\"http://www.HTML.es\">www.HTML.es</a></p>\n";
    // A definition needs a non-empty title, otherwise the line stays as text.
    QTest::newRow("robustness: empty title keeps the line as text")
        << "HTML\n*[HTML]:" << "<p>HTML<br />\n*[HTML]:</p>\n";
    QTest::newRow("robustness: backslash in the brackets keeps the line as text")
        << "A\\B\n*[A\\B]: L" << "<p>A\\B<br />\n*[A\\B]: L</p>\n";
    QTest::newRow("nominal: inside a table cell")
        << "| a |\n|---|\n| x HTML |\n\n*[HTML]: L"
        << "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
           "<td>x <abbr title=\"L\">HTML</abbr></td>\n</tr>\n</tbody>\n</table>\n";
    // When an abbreviation is defined twice, the later definition replaces the earlier one.
    QTest::newRow("nominal: the last definition wins")
        << "HTML\n\n*[HTML]: Uno\n*[HTML]: Dos" << "<p><abbr title=\"Dos\">HTML</abbr></p>\n";
    // An empty quoted title, in double or single quotes, removes the abbreviation, so both words
    // stay plain.
    QTest::newRow("nominal: an empty quoted title takes an abbreviation back")
        << "HTML W3C\n\n*[HTML]: Uno\n*[HTML]: \"\"\n*[W3C]: ''"
        << "<p>HTML W3C</p>\n";
}
// clang-format on

void TestMarkdownPasses::abbreviations()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(rendered(markdown, QStringLiteral("b")), html);
}

// clang-format off
void TestMarkdownPasses::attribute_lists_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");

    // A heading's list comes after a blank at the end of the heading, with or without the colon.
    // Attributes keep the order in which they were written.
    QTest::newRow("nominal: heading")
        << "## Título {: #intro .destacado }" << "<h2 id=\"intro\" class=\"destacado\">Título</h2>\n";
    QTest::newRow("nominal: underlined heading, no colon, no spaces")
        << "Título *bonito* {#intro}\n===" << "<h1 id=\"intro\">Título <em>bonito</em></h1>\n";
    // Closing hashes are dropped before the list is read, but the "#" of "C#" is part of the text.
    QTest::newRow("nominal: heading with closing hashes")
        << "## Título ## {.c}\n\n# ## {.d}\n\n# C# {.e}"
        << "<h2 class=\"c\">Título</h2>\n<h1 class=\"d\"></h1>\n<h1 class=\"e\">C#</h1>\n";
    // Only a last line holding the list alone counts. That line and the break before it are
    // removed, while "{x}" in the text stays.
    QTest::newRow("nominal: paragraph, its last line and break removed")
        << "Texto\nmás {x}\n{: .nota #p1 }" << "<p class=\"nota\" id=\"p1\">Texto<br />\nmás {x}</p>\n";
    // An inline list must follow its element with no blank in between.
    QTest::newRow("nominal: picture, link, emphasis, strong emphasis and code span")
        << "![foto](a.png){: width=300 } [enlace](u){.externo} y *x*{.c} **y**{#s} `z`{.k}."
        << "<p><img src=\"a.png\" alt=\"foto\" width=\"300\" /> <a href=\"u\" class=\"externo\">enlace</a> y "
           "<em class=\"c\">x</em> <strong id=\"s\">y</strong> <code class=\"k\">z</code>.</p>\n";
    // id=id2 overrides #id1, and class="class2 class3" replaces .class1. The later .class4 is then
    // added to it.
    QTest::newRow("nominal: later words override, dotted classes add up")
        << "[a](u){: #id1 .class1 id=id2 class=\"class2 class3\" .class4 }"
        << "<p><a href=\"u\" id=\"id2\" class=\"class2 class3 class4\">a</a></p>\n";
    // Quotes let a value hold blanks and "}", and a bare word becomes an attribute whose value is
    // its own name.
    QTest::newRow("nominal: quoted values keep blanks and braces, bare words name themselves")
        << "[a](u){title=\"uno } dos\" data-x='y z' hidden}"
        << "<p><a href=\"u\" title=\"uno } dos\" data-x=\"y z\" hidden=\"hidden\">a</a></p>\n";
    // Quotes and angle brackets in a value come out as entities, so a value cannot end its
    // attribute or start another.
    QTest::newRow("robustness: hostile values stay inside their attribute")
        << "[a](u){data-x=\"a\\\"<b\"} [b](u){title='x\" onclick=\"alert(1)' data-y=\"<&>\"}"
        << "<p><a href=\"u\" data-x=\"a\">a</a> "
           "<a href=\"u\" title=\"x&quot; onclick=&quot;alert(1)\" data-y=\"&lt;&amp;&gt;\">b</a></p>\n";
    // Names that are not plain, a quoted name, a name starting with a digit and a bare "#" or "."
    // are all dropped, while the rest of the list still applies.
    QTest::newRow("robustness: names that are not plain names dropped")
        << "*x*{: on<x=1 \"y\"=2 9z .ok # . }" << "<p><em class=\"ok\">x</em></p>\n";
    // When nothing usable remains, the braces stay as text.
    QTest::newRow("robustness: lists with nothing usable stay text")
        << "*a*{} *b*{ } *c*{:} *d*{9}" << "<p><em>a</em>{} <em>b</em>{ } <em>c</em>{:} <em>d</em>{9}</p>\n";
    QTest::newRow("robustness: unclosed brace or quote stays text")
        << "*a*{.c *b*{title=\"x}" << "<p><em>a</em>{.c <em>b</em>{title=&quot;x}</p>\n";
    // A blank between the element and the braces stops the list from attaching inline.
    QTest::newRow("robustness: a list after a blank is no inline list")
        << "*a* {.c}" << "<p><em>a</em> {.c}</p>\n";
    // A heading's list must be separated from the text by a blank and must end the heading.
    QTest::newRow("robustness: heading list glued to the text or in mid heading stays")
        << "## Uno{.c}\n\n## Dos {.c} tres" << "<h2>Uno{.c}</h2>\n<h2>Dos {.c} tres</h2>\n";
    // A list standing alone, or following text on the same line, attaches to nothing and stays as
    // text.
    QTest::newRow("robustness: a list alone or after text on the line stays")
        << "{: .c}\n\nTexto {: .c}" << "<p>{: .c}</p>\n<p>Texto {: .c}</p>\n";
    QTest::newRow("robustness: code untouched")
        << "`*x*{.c}`\n\n```\n## T {#x}\n```" << "<p><code>*x*{.c}</code></p>\n<pre><code>## T {#x}\n</code></pre>\n";
}
// clang-format on

void TestMarkdownPasses::attribute_lists()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    QCOMPARE(rendered(markdown, QStringLiteral("a")), html);
}

void TestMarkdownPasses::attribute_lists_keep_attributes_of_other_passes()
{
    MarkdownTree tree(QStringLiteral("## Título {: .destacado #intro }"));
    // In cmark, the root's first child is the heading parsed from the note.
    cmark_node *heading = cmark_node_first_child(tree.root());
    tree.set_attributes(heading,
                        {{QStringLiteral("class"), QStringLiteral("previa")},
                         {QStringLiteral("id"), QStringLiteral("titulo")},
                         {QStringLiteral("data-n"), QStringLiteral("1")}});
    // The pass must merge into the attributes already set: the class is appended, the id is
    // replaced, and data-n is kept.
    AttributeLists::apply(tree);
    QCOMPARE(tree.render_html(),
             QStringLiteral("<h2 class=\"previa destacado\" id=\"intro\" data-n=\"1\">Título</h2>\n"));
}

// clang-format off
void TestMarkdownPasses::passes_together_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("passes");
    QTest::addColumn<QString>("html");

    // One note exercises all three passes, including an abbreviation inside an inline attribute
    // list inside a definition.
    const QString note = "## HTML {#inicio}\n\nManzana\n: Fruta con *HTML*{.c}.\n\n*[HTML]: Hyper Text Markup Language";
    const QString html = "<h2 id=\"inicio\"><abbr title=\"Hyper Text Markup Language\">HTML</abbr></h2>\n<dl>\n"
                         "<dt>Manzana</dt>\n<dd>Fruta con <em class=\"c\"><abbr title=\"Hyper Text Markup Language\">"
                         "HTML</abbr></em>.</dd>\n</dl>\n";
    QTest::newRow("nominal: the renderer's order") << note << "abd" << html;
    // Running the passes in reverse must give the same page.
    QTest::newRow("nominal: the reverse order gives the same page") << note << "dba" << html;
    // Each paragraph's list moves to the definition list the paragraphs become. The two groups
    // merge into one list, their classes add up, and the id comes from the first group.
    QTest::newRow("nominal: a paragraph's list goes to the list it becomes")
        << "Manzana\n: Fruta.\n{: .frutas #f }\n\nPera\n{: .peras }\n\n: Otra."
        << "abd"
        << "<dl class=\"frutas peras\" id=\"f\">\n<dt>Manzana</dt>\n<dd>Fruta.</dd>\n<dt>Pera</dt>\n"
           "<dd>\n<p>Otra.</p>\n</dd>\n</dl>\n";
    // In "abd", the abbreviation pass removes the definition line before the definition pass runs,
    // so HTML becomes the term directly above ": Lenguaje.".
    QTest::newRow("nominal: a definition line between terms and definitions")
        << "HTML\n*[HTML]: L\n: Lenguaje." << "abd"
        << "<dl>\n<dt><abbr title=\"L\">HTML</abbr></dt>\n<dd>Lenguaje.</dd>\n</dl>\n";
    // A value copied onto the list element is escaped the same way as one on an inline element.
    QTest::newRow("robustness: hostile list values stay inside the list's attribute")
        << "T\n: d\n{title='\"> & <'}" << "abd"
        << "<dl title=\"&quot;&gt; &amp; &lt;\">\n<dt>T</dt>\n<dd>d</dd>\n</dl>\n";
}
// clang-format on

void TestMarkdownPasses::passes_together()
{
    QFETCH(QString, markdown);
    QFETCH(QString, passes);
    QFETCH(QString, html);
    QCOMPARE(rendered(markdown, passes), html);
}

QTEST_GUILESS_MAIN(TestMarkdownPasses)
#include "test_markdown_passes.moc"
