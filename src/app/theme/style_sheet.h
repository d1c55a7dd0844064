#pragma once

#include <QAnyStringView>
#include <QString>

#include <initializer_list>
#include <utility>

// Builds Qt style sheets from selectors and declarations, so every sheet of
// the program has the same shape.
namespace StyleSheet {

using Declarations = std::initializer_list<std::pair<const char *, QString>>;

// "selector {\n    property: value;\n ...}\n"; declarations keep their order.
QString rule(QAnyStringView selector, Declarations declarations);

// "12px".
QString px(int value);

} // namespace StyleSheet
