#pragma once

#include <QString>

#include <iostream>
#include <sstream>

// Collects what the code under test prints to standard output.
class CoutCapture
{
public:
    CoutCapture()
        : m_previous(std::cout.rdbuf(m_buffer.rdbuf()))
    {
    }
    ~CoutCapture() { std::cout.rdbuf(m_previous); }
    CoutCapture(const CoutCapture &) = delete;
    CoutCapture &operator=(const CoutCapture &) = delete;

    QString text() const { return QString::fromStdString(m_buffer.str()); }

private:
    std::ostringstream m_buffer;
    std::streambuf *m_previous;
};
