#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <mutex>

// What a piece of source code is, in the order a highlighter tries the kinds
// when it picks a colour.
enum class TokenKind {
    Keyword,
    String,
    Comment,
    Function,
    Class,
    Number,
    Operator,
    Decorator,
    BuiltinPseudo,
    Builtin,
    Namespace,
    Variable,
    Other,
};

// The one wrapper around GNU source-highlight, which both the editor's code
// colouring and the HTML renderer use. Building a language definition goes
// through a parser with global state that crashes when two threads use it at
// once: every construction holds definition_mutex(). Lexing with a built
// definition is safe in parallel.
class SourceLexer
{
public:
    using TokenKind = ::TokenKind;

    struct Token
    {
        TokenKind kind;
        int length; // in UTF-16 code units, like QString positions
        bool operator==(const Token &) const = default;
    };

    // The lexer for a language name as written on a code fence, already
    // lower-cased ("python", "py", "c++", "rust", ...), or nullptr when
    // source-highlight has no definition for it. Lexers are shared: asking
    // twice for the same definition gives the same object.
    static std::shared_ptr<const SourceLexer> for_language(const QString &name);

    ~SourceLexer();
    SourceLexer(const SourceLexer &) = delete;
    SourceLexer &operator=(const SourceLexer &) = delete;

    // Splits one line, on its own: nothing carries over from other lines.
    // The tokens follow one another and their lengths add up to
    // line.size(); an empty line gives no tokens. Safe to call from several
    // threads at once. Lines are remembered (up to memo_chars_limit
    // characters in all, each up to memo_line_limit), so a line seen before
    // costs a lookup.
    QList<Token> tokenize(const QString &line) const;

    static constexpr qsizetype memo_line_limit = 2000;
    static constexpr qsizetype memo_chars_limit = 8 * 1024 * 1024;

    // Absolute path of the definition file this lexer was built from.
    QString definition_file() const;

    static std::mutex &definition_mutex();

    // Folder of the stock language definitions.
    static QString data_dir();

    // Absolute path of the definition file for a language name, after our
    // aliases, or an empty string when there is none.
    static QString language_file(const QString &language);

    // The language a piece of code names on its first two lines, as
    // source-highlight's LanguageInfer reads them: an Emacs mode line
    // ("-*- mode: ruby -*-", "-*- tcl -*-"), a "#!" line ("#!/bin/bash",
    // "#!/usr/bin/env python3"), "<?php", "<?xml" or "<!DOCTYPE". Empty when
    // there is none; the name may still be one no definition serves.
    // source-highlight searches anywhere in the line, so "text #! more" would
    // count; here the "#!", "<?" and "<!" forms must open the first line.
    // This is all source-highlight can tell from the code itself: it has no
    // guessing from keywords or statistics.
    static QString language_named_in(const QString &code);

    // Loads the language map and builds the Python lexer, so the first code
    // block does not pay for it.
    static void warm_up();
    // Builds the lexers of the other languages notes hold most (about 10 ms
    // each), so that a code block of theirs on the first screen of a note
    // does not build one on the window's thread.
    static void warm_up_common();

private:
    struct Private;
    explicit SourceLexer(std::unique_ptr<Private> data);
    QList<Token> lex(const QString &line) const;

    std::unique_ptr<Private> d;
};
