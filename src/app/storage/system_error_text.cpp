/*
 * Maps an errno value to a short Spanish message for the user, giving related codes one shared
 * text, such as EACCES with EPERM and ENOSPC with EDQUOT.
 */
#include "storage/system_error_text.h"

#include <cerrno>
#include <system_error>

QString system_error_text(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Permiso denegado");
    case ENOENT:
        return QStringLiteral("No existe el archivo o la carpeta");
    case EEXIST:
        return QStringLiteral("Ya existe un archivo o carpeta con ese nombre");
    case ENOTDIR:
        return QStringLiteral("Una parte de la ruta no es una carpeta");
    case EISDIR:
        return QStringLiteral("Es una carpeta");
    case ENOTEMPTY:
        return QStringLiteral("La carpeta no está vacía");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("No queda espacio en el disco");
    case EFBIG:
        return QStringLiteral("El archivo es demasiado grande");
    case ENAMETOOLONG:
        return QStringLiteral("El nombre es demasiado largo");
    case EROFS:
        return QStringLiteral("El disco es de solo lectura");
    case EBUSY:
        return QStringLiteral("El archivo o la carpeta está en uso");
    case EIO:
        return QStringLiteral("Error de lectura o escritura en el disco");
    default:
        // A code with no text above falls back to std::generic_category's message for it.
        return QString::fromStdString(std::generic_category().message(error));
    }
}
