#include "SaveFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include "frameworks/files/Reasons.h"

namespace files {

bool saveWhole(const QString& path, const QByteArray& bytes, QString* error) {
    // A device, a pipe or a folder under that name would be replaced by a regular file (or
    // the write would block): only a regular file or a new name is written.
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = target.isDir() ? QStringLiteral("это папка")
                                    : QStringLiteral("это не обычный файл (устройство или канал), в него не пишется");
        return false;
    }
    QSaveFile file(path);
    // Unbuffered: a full disk fails the write itself. A buffered write would fail only in
    // the flush inside commit(), which QSaveFile (Qt 6.4) does not report, and an empty file
    // would take the target's place.
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // Qt 6.4 reports a write that finds no room as "Unknown error": the system's reason is
    // taken from errno right after the write.
    int failure = 0;
    if (ok && file.write(bytes) != bytes.size()) {
        failure = errno;
        ok = false;
    }
    ok = ok && file.commit();
    if (!ok && error) *error = reasonInWords(file.errorString(), failure);
    return ok;
}

}  // namespace files
