#pragma once

#include <QString>

#include <stdexcept>

// The error that store operations hand to their caller when the caller is
// the one that must tell the user (renaming, deleting, storing a picture).
// The message is ready to be shown after "No se pudo ...: ".
class VaultError : public std::runtime_error
{
public:
    explicit VaultError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
