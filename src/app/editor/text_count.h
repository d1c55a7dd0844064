#pragma once

#include <QStringView>

// How long a text is, as the status bar tells it: words are runs of
// characters between white space that hold at least one letter or digit (so
// "**hola**" is one word and a list's "-" is none); characters are every
// character but line breaks and the places of pictures, a character outside
// the Basic Multilingual Plane counting once.
struct TextCount
{
    int words = 0;
    int characters = 0;

    static TextCount of(QStringView text);
};
