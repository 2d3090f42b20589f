#pragma once
// Writes a whole file safely: to a temporary file beside the target, renamed over it only
// when everything was written, so a failure never leaves half a file (or an empty one)
// under the target's name.
#include <QByteArray>
#include <QString>

namespace files {

// True on success; otherwise false with the system's reason in *error. Anything under that
// name but a regular file (a device, a pipe, a folder) is left alone and refused.
bool saveWhole(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace files
