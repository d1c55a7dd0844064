/*
 * Holds the editor's Markdown regular expressions as function-local statics, each compiled and
 * optimised once on its first call and then handed out by const reference. warm_up touches all
 * five so that compilation happens up front, and it throws if any pattern is invalid.
 */
#include "ui/markdown_patterns.h"

#include <initializer_list>
#include <stdexcept>

namespace MarkdownPatterns {

namespace {

// Compiled inside the static's initialiser, so no caller ever triggers the
// lazy compilation (a hidden write) on a shared object.
QRegularExpression compiled(const QString &source)
{
    QRegularExpression pattern(source);
    pattern.optimize();
    return pattern;
}

} // namespace

const QRegularExpression &heading_line()
{
    static const QRegularExpression pattern = compiled(QStringLiteral("^#{1,6}\\s.*"));
    return pattern;
}

const QRegularExpression &bold()
{
    // The backreference makes the closing marker repeat the opening one, and the lazy .*? stops at
    // the first such marker.
    static const QRegularExpression pattern = compiled(QStringLiteral("(\\*\\*|__)(.*?)\\1"));
    return pattern;
}

const QRegularExpression &italic()
{
    static const QRegularExpression pattern = compiled(QStringLiteral("(\\*|_)(.*?)\\1"));
    return pattern;
}

const QRegularExpression &image_link()
{
    // Only the target is captured: for "![x](a.png)", captured(1) is "a.png".
    static const QRegularExpression pattern = compiled(QStringLiteral("!\\[.*?\\]\\((.*?)\\)"));
    return pattern;
}

const QRegularExpression &internal_image_link()
{
    static const QRegularExpression pattern = compiled(QStringLiteral("!\\[\\[(.*?)\\]\\]"));
    return pattern;
}

void warm_up()
{
    for (const QRegularExpression *pattern :
         {&heading_line(), &bold(), &italic(), &image_link(), &internal_image_link()}) {
        // The compilation has already happened in the statics, so this step only turns an invalid
        // pattern's error text into an exception.
        if (!pattern->isValid())
            throw std::runtime_error(pattern->errorString().toStdString());
    }
}

} // namespace MarkdownPatterns
