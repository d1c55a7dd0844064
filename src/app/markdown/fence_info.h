#pragma once

#include <QString>
#include <QStringList>

// What a code fence's info string says about its block. Besides the plain
// "```python", writers use the attribute form of Pandoc and kramdown:
// "``` {.python #id .numbered}", "```{.python}", "``` python {#id .x}". A
// word before the braces names the language; without one the first class
// does. "#id" and the other classes are the block's own HTML attributes;
// "key=value" words are read past and dropped, as the exports have no use
// for them. Braces that never close are no attribute list: the info string
// is then read as a plain word, as cmark-gfm reads it.
struct FenceInfo
{
    QString language; // lower-cased, empty when the fence names none
    QString id;
    QStringList classes; // in the order written, without the language's
    bool has_attributes = false; // the info string held a closed "{...}"

    static FenceInfo parse(QStringView info);
};
