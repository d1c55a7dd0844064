#pragma once

#include <QString>

#include <stdexcept>

// What an export throws to the command that started it, with a message
// ready to be shown to the user.
class ExportError : public std::runtime_error
{
public:
    explicit ExportError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
