#include "editor/rich_paste.h"

#include "base/match_replace.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace RichPaste {

namespace {

// Qt writes a "|" inside a table cell as it is, which would split the cell.
void escape_pipes_in_tables(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!QTextCursor(block).currentTable())
            continue;
        const QString text = block.text();
        for (qsizetype i = text.size() - 1; i >= 0; --i) {
            if (text.at(i) == QLatin1Char('|')) {
                QTextCursor at(block);
                at.setPosition(block.position() + int(i));
                at.insertText(QStringLiteral("\\"));
            }
        }
    }
}

// The bytes and a file name of a picture given by `source`, when it carries
// its data (a data: address) or names a local file; nothing otherwise.
bool picture_bytes(const QString &source, QByteArray &bytes, QString &file_name)
{
    static const QRegularExpression data_url(QStringLiteral("^data:image/([a-zA-Z0-9.+-]+);base64,(.*)$"));
    const QRegularExpressionMatch data = data_url.match(source);
    if (data.hasMatch()) {
        bytes = QByteArray::fromBase64(data.captured(2).toLatin1());
        QString extension = data.captured(1).toLower();
        if (extension == QLatin1String("jpeg"))
            extension = QStringLiteral("jpg");
        else if (extension == QLatin1String("svg+xml"))
            extension = QStringLiteral("svg");
        file_name = QStringLiteral("image_%1.%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(extension);
        return !bytes.isEmpty();
    }
    const QUrl url(source);
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    file_name = QFileInfo(path).fileName();
    return true;
}

} // namespace

QString html_to_markdown(const QString &html, const StorePicture &store)
{
    QTextDocument document;
    document.setHtml(html);
    escape_pipes_in_tables(document);
    // Qt wraps Markdown lines at 80 columns: a picture's long data address
    // would push the text after it onto a line of its own, so pictures get
    // short stand-in names first.
    struct Picture
    {
        int position;
        int length;
        QTextImageFormat format;
    };
    QList<Picture> pictures;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isImageFormat())
                pictures.append({fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
        }
    }
    QStringList sources;
    for (Picture &picture : pictures) {
        sources << picture.format.name();
        picture.format.setName(QStringLiteral("nodra-picture-%1").arg(sources.size() - 1));
        QTextCursor at(&document);
        at.setPosition(picture.position);
        at.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
        at.setCharFormat(picture.format);
    }
    QString markdown = document.toMarkdown();

    static const QRegularExpression picture(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)\\s]+)\\)"));
    static const QRegularExpression stand_in(QStringLiteral("^nodra-picture-(\\d+)$"));
    QString result
        = MatchReplace::each(markdown, picture, [&](const QRegularExpressionMatch &match) -> std::optional<QString> {
              const QRegularExpressionMatch number = stand_in.match(match.captured(2));
              if (!number.hasMatch())
                  return std::nullopt;
              const QString source = sources.value(number.captured(1).toInt());
              QByteArray bytes;
              QString file_name;
              QString target = source;
              if (picture_bytes(source, bytes, file_name) && store)
                  target = store(bytes, file_name);
              // A picture that could not be stored keeps its address, unless that
              // is the whole picture as data.
              if (target.isEmpty() || target.startsWith(QLatin1String("data:")))
                  return QString();
              return QStringLiteral("![%1](%2)")
                  .arg(target == source ? match.captured(1) : QStringLiteral("Image"), target);
          });

    // The paste goes in where the cursor is: no blank lines around it.
    while (result.startsWith(QLatin1Char('\n')))
        result.remove(0, 1);
    while (result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    return result;
}

} // namespace RichPaste
