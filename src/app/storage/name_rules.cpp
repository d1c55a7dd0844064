/*
 * Checks ids and new names against the store's rules and returns the first reason that applies, as
 * text to show. id_problem looks at a whole path, and name_problem looks at one name and its
 * stored form.
 */
#include "storage/name_rules.h"

#include "storage/file_name_codec.h"

#include <QDir>

#include <algorithm>

namespace NameRules {

namespace {

bool has_control_character(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool is_dot_name(QStringView name)
{
    return name == QLatin1String(".") || name == QLatin1String("..");
}

const QString control_reason
    = QStringLiteral("El nombre no puede contener caracteres de control (como saltos de línea).");
const QString dot_reason = QStringLiteral("El nombre no puede ser '.' ni '..'.");

} // namespace

std::optional<QString> id_problem(const QString &id)
{
    if (has_control_character(id))
        return control_reason;
    // Splitting "a//b" or "a/" gives empty parts, which pass this test and are caught by the
    // cleanPath comparison below.
    const QList<QStringView> components = QStringView(id).split(QLatin1Char('/'));
    if (std::any_of(components.cbegin(), components.cend(), is_dot_name))
        return dot_reason;
    if (!id.isEmpty() && QDir::cleanPath(id) != id)
        return QStringLiteral("La ruta '%1' no es válida.").arg(id);
    return std::nullopt;
}

std::optional<QString> name_problem(const QString &name, const QString &stored_name)
{
    if (name.isEmpty())
        return QStringLiteral("El nombre no puede estar vacío.");
    if (name.contains(QLatin1Char('/')))
        return QStringLiteral("El nombre no puede contener '/'.");
    if (has_control_character(name))
        return control_reason;
    if (is_dot_name(name))
        return dot_reason;
    // This comes after the dot-name test, so "." and ".." get their own, more precise reason.
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("Los nombres que empiezan por '.' quedan ocultos.");
    // The length is counted in encoded bytes, not characters: a name of 128 "é" is 256 bytes and
    // is refused.
    if (FileNameCodec::encode(stored_name).size() > std::size_t(max_name_bytes))
        return QStringLiteral("El nombre es demasiado largo (máximo %1 bytes).").arg(max_name_bytes);
    return std::nullopt;
}

} // namespace NameRules
