#pragma once

#include <QString>

// What the converter's HTML needs before Qt's rich-text engine (used by the
// PDF and ODT exports) shows it as a reader expects: Qt draws no form
// controls, keeps the newline that ends every code block as one more line,
// strikes out no <del> and sizes tables by their content unless told their
// width.
namespace RichTextHtml {

// Task-list boxes as ☑ / ☐, and no bullets besides them.
QString with_drawn_checkboxes(QString html);

QString for_rich_text(const QString &html);

} // namespace RichTextHtml
