#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

// Runs a python-docx script on a document: a reader written from Word's
// format and not from this program. The Debian package installs it for the
// system interpreter, which a python3 earlier in PATH may not be. The
// script gets the document's path as its first argument; its output lines
// come back, or "<python-docx failed: ...>".
inline QStringList read_with_python_docx(const QString &script, const QString &docx)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, docx});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {QStringLiteral("<python-docx failed: %1>").arg(QString::fromUtf8(process.readAllStandardError()))};
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
