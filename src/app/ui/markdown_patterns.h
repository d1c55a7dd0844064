#pragma once

#include <QRegularExpression>

// The editor's Markdown regular expressions, compiled once per process and
// shared (const use of a QRegularExpression is thread-safe).
namespace MarkdownPatterns {

const QRegularExpression &heading_line();
const QRegularExpression &bold();
const QRegularExpression &italic();
const QRegularExpression &image_link();
const QRegularExpression &internal_image_link();

// Compiles all five now instead of at their first use.
void warm_up();

} // namespace MarkdownPatterns
