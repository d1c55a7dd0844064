#pragma once

class MarkdownTree;

// Definition lists: term lines followed by lines starting with ": " become
// <dl>, <dt> and <dd>.
namespace DefinitionLists {
void apply(MarkdownTree &tree);
}
