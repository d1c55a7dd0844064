#pragma once

// Makes the C library's locale use UTF-8 for its multibyte functions.
//
// Qt itself always treats file names as UTF-8, but libraries that go through
// the C locale (libarchive's tar writer among them) mangle or reject
// non-ASCII names under the plain "C" locale that a bare environment gives.
// Keeps the user's locale when it is already UTF-8; otherwise falls back to
// C.UTF-8. Returns whether the resulting locale is UTF-8.
bool ensure_utf8_locale();
