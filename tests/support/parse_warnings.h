#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects Qt's "Could not parse" style-sheet warnings while installed as
// the message handler, so tests can fail on a broken sheet.
inline QStringList parse_warnings;

inline void record_parse_warnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QLatin1String("Could not parse")))
        parse_warnings << message;
}
