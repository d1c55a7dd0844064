#pragma once

class MarkdownTree;

// Definition lists: term lines followed by lines starting with ": " become
// <dl>, <dt> and <dd>. A definition goes on in blocks indented by four
// spaces after a blank line (more paragraphs, a list, a quote), as in PHP
// Markdown Extra: cmark-gfm reads those as an indented code block.
namespace DefinitionLists {

// Reads the indented blocks that go on from a definition as Markdown, in
// place. Runs before the other passes, so they see those blocks too.
void read_continuations(MarkdownTree &tree);

// Builds the lists, the blocks read_continuations() found going into the
// definition they follow.
void apply(MarkdownTree &tree);

} // namespace DefinitionLists
