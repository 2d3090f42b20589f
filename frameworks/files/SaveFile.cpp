#include "SaveFile.h"

#include <QSaveFile>

namespace files {

bool saveWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // Unbuffered: a full disk fails the write itself. A buffered write would fail only in
    // the flush inside commit(), which QSaveFile (Qt 6.4) does not report, and an empty file
    // would take the target's place.
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() &&
                    file.commit();
    if (!ok && error) *error = file.errorString();
    return ok;
}

}  // namespace files
