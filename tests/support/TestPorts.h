#pragma once
// Keeps a test away from the machine's real serial ports: the port-link folder is a fresh
// temporary folder, and every number that would map to a /dev/tty* device is hidden by a
// dangling link, so only the links a test makes itself are listed.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/PortList.h"

class TestPorts {
public:
    TestPorts() {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        QDir().mkpath(dir());
        for (int n = 1; n <= 96; ++n) QFile::link(QStringLiteral("/nonexistent/tirma2-test"), linkPath(n));
    }
    QString dir() const { return devlink::portLinkDir(); }
    QString linkPath(int n) const { return QDir(dir()).filePath(QStringLiteral("com%1").arg(n)); }
    // Points port n at `device`.
    void link(int n, const QString& device) const {
        QFile::remove(linkPath(n));
        QFile::link(device, linkPath(n));
    }
    QString runtimeDir() const { return runtime_.path(); }

private:
    QTemporaryDir runtime_;
};
