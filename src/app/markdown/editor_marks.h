#pragma once

class MarkdownTree;

// What the editor shows of its own marks, for the exports: "==texto=="
// highlighted (a light marker colour under dark text, readable on any
// page) and links between notes ("[[Título]]", "[[Título|texto]]",
// "[[Título#Encabezado]]") as the text they show, never with their
// brackets. "<u>…</u>" needs nothing: it is HTML the converter keeps.
//
// Code is never touched: its text is not in the tree's text nodes. A "=="
// pairs with the next one in the same line of the same element; one left
// over stays as written, as the editor leaves it.
namespace EditorMarks {

void apply(MarkdownTree &tree);

} // namespace EditorMarks
