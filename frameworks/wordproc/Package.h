#pragma once
// The zip package under a document: its entries read into memory and written back, in the
// order they came. Used by Document and by the build's packer of the report template.
#include <QByteArray>
#include <QString>

#include <ctime>
#include <vector>

namespace wordproc {

struct PackagePart {
    QByteArray name;        // path inside the package, UTF-8; a name ending in '/' is a folder
    QByteArray data;        // uncompressed content
    std::time_t mtime = 0;  // 0: the time of writing
};

// Reads every entry of the package in `bytes`. `fileName` only names the file in the
// messages of the wordproc::Error thrown for a buffer that is not a zip package or is damaged.
std::vector<PackagePart> readPackage(const QByteArray& bytes, const QString& fileName);

// A zip package of `parts`, deflated, in the given order. Throws wordproc::Error naming
// `fileName` when libzip fails.
QByteArray writePackage(const std::vector<PackagePart>& parts, const QString& fileName);

// Writes `bytes` to `path` through a temporary file in the same folder that is renamed over
// `path` once complete; throws wordproc::Error and leaves nothing under `path` on failure.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace wordproc
