#pragma once

#include <QString>

#include <optional>

// What the store accepts as an id and as the name of a new or renamed item.
// A name is refused, never repaired: the system calls cut a path at a NUL,
// "." and ".." name other items, a path that QDir::cleanPath would change
// aliases another one, and a name that begins with "." is never listed, so
// each of these would touch an item the user did not mean or make one vanish.
// Every refusal comes with a Spanish reason, ready to show.
namespace NameRules {

// The longest file name the file system takes, in bytes.
constexpr int max_name_bytes = 255;

// Why `id` cannot name an item: a control character (U+0000, line breaks...),
// a component "." or "..", or a form that cleanPath would change (a doubled
// or trailing "/"). No value when it is acceptable; the empty id (the vault
// root) is acceptable here.
std::optional<QString> id_problem(const QString &id);

// Why `name` cannot be given to a new or renamed item: empty, a "/", a
// control character, "." or "..", a leading ".", or a file name
// (`stored_name`, as it will be on disk) longer than max_name_bytes.
std::optional<QString> name_problem(const QString &name, const QString &stored_name);
inline std::optional<QString> name_problem(const QString &name)
{
    return name_problem(name, name);
}

} // namespace NameRules
