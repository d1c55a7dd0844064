/*
 * Converts the line and its newline to UTF-8 and writes them in one flushed call.
 */
#include "base/log_line.h"

#include <iostream>

void log_line(const QString &line)
{
    const std::string text = (line + QLatin1Char('\n')).toStdString();
    std::cout.write(text.data(), std::streamsize(text.size()));
    std::cout.flush();
}
