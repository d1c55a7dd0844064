#pragma once

#include <QString>

// The language of a code block that does not say it (a fence without a name,
// an indented block), for colouring it in exports. A wrong guess paints
// prose or data in a language's colours, which reads worse than no colour,
// so only unmistakable signs count:
// - what the code names itself, read by source-highlight
//   (SourceLexer::language_named_in: "#!" lines, Emacs mode lines, "<?php",
//   "<?xml", "<!DOCTYPE");
// - a block that parses whole as a JSON object or array;
// - a unified diff: "diff --git" first, or "--- " then "+++ " then "@@";
// - a first line that is a C preprocessor "#include <...>" or "#include
//   \"...\"", served by the C++ definition, which covers C's syntax.
// Guessing from keywords ("def", "function", "SELECT") is left out on
// purpose: such words are common in the prose and pseudo-code that notes
// indent, and a few lines rarely settle them.
namespace LanguageGuess {

// A language name SourceLexer::for_language() knows, or empty.
QString guess(const QString &code);

} // namespace LanguageGuess
