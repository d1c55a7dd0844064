/*
 * Sets the whole C library locale, first from the environment and then from C.UTF-8, C.utf8 and
 * en_US.UTF-8 in turn, keeping the first whose codeset nl_langinfo reports as UTF-8.
 */
#include "storage/utf8_locale.h"

#include <clocale>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>

namespace {

bool codeset_is_utf8()
{
    const char *codeset = ::nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

} // namespace

bool ensure_utf8_locale()
{
    if (std::setlocale(LC_ALL, "") && codeset_is_utf8())
        return true;
    for (const char *fallback : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_ALL, fallback) && codeset_is_utf8())
            return true;
    }
    return false;
}
