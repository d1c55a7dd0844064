#pragma once

#include <QByteArray>
#include <QtGlobal>

// Sets an environment variable for the life of the object and then puts back
// what was there before (including its absence), also when a check fails
// half-way through a test.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_was_set(qEnvironmentVariableIsSet(name))
        , m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_was_set)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    void set(const QByteArray &value) { qputenv(m_name, value); }

private:
    const char *m_name;
    bool m_was_set;
    QByteArray m_previous;
};
