#include "exporters/rich_text_html.h"

#include "base/match_replace.h"

#include <QRegularExpression>

QString RichTextHtml::with_drawn_checkboxes(QString html)
{
    static const QRegularExpression task_list(QStringLiteral("<ul>(\\s*<li>\\s*(?:<p>)?<input type=\"checkbox\")"));
    html.replace(task_list, QStringLiteral("<ul style=\"list-style-type: none;\">\\1"));
    static const QRegularExpression checkbox(
        QStringLiteral("<input type=\"checkbox\"( checked=\"\")? disabled=\"\" />"));
    return MatchReplace::each(html, checkbox, [](const QRegularExpressionMatch &match) {
        return match.capturedLength(1) > 0 ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    });
}

QString RichTextHtml::for_rich_text(const QString &html)
{
    QString out = with_drawn_checkboxes(html);
    out.replace(QStringLiteral("\n</code></pre>"), QStringLiteral("</code></pre>"));
    // Qt strikes out <s> but not <del>, which the converter writes.
    out.replace(QStringLiteral("<del>"), QStringLiteral("<s>"));
    out.replace(QStringLiteral("</del>"), QStringLiteral("</s>"));
    // Qt sizes a table by its content and reads no width from a style sheet.
    out.replace(QStringLiteral("<table>"), QStringLiteral("<table width=\"100%\">"));
    return out;
}
