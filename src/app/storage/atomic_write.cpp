#include "storage/atomic_write.h"

#include <QSaveFile>

bool write_file_atomically(const QString &path, const QByteArray &bytes, QString &error)
{
    // Unbuffered on purpose: Qt 6.4 reports a buffered write that the disk cut
    // short (full disk, size limit) as success and then commits the truncated
    // file. Unbuffered, the short count comes back from write() itself.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        error = QStringLiteral("escritura incompleta (¿disco lleno?): %1").arg(file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
