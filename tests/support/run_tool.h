#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a command-line tool (an independent reader such as pdftotext or
// unzip) and returns its standard output, or "<tool failed: ...>" so that
// a comparison shows what went wrong.
inline QString run_tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}
