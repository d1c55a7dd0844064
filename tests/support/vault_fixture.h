#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

// A throw-away vault folder for storage tests. The vault lives in a
// sub-folder "vault" so tests can also put files beside it ("outside").
class VaultFixture
{
public:
    VaultFixture()
        : m_vault(m_dir.filePath(QStringLiteral("vault")))
    {
        QDir().mkpath(m_vault);
    }

    bool valid() const { return m_dir.isValid(); }
    const QString &root() const { return m_vault; }
    QString outside(const QString &relative = QString()) const { return m_dir.path() + QLatin1Char('/') + relative; }
    QString path(const QString &relative) const { return m_vault + QLatin1Char('/') + relative; }

    // Creates a file (and its folders) relative to the vault; a trailing "/"
    // creates a folder instead.
    void add(const QString &relative, const QByteArray &bytes = QByteArray()) const
    {
        write_file(path(relative), bytes);
    }

    static void write_file(const QString &absolute, const QByteArray &bytes = QByteArray())
    {
        if (absolute.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(absolute);
            return;
        }
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    static QByteArray read_file(const QString &absolute)
    {
        QFile file(absolute);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private:
    QTemporaryDir m_dir;
    QString m_vault;
};
