/*
 * Maps port numbers to list texts and device paths, and probes which ones open: probePorts walks
 * 1..256 through devicePath and keeps the numbers whose existing device the caller's test accepts.
 */
#include "PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace devlink {

QString portText(int n) {
    // Example: 9 gives COM9 and 10 gives \\.\COM10; zero and negative numbers also take the short
    // form.
    return n <= 9 ? QStringLiteral("COM%1").arg(n) : QStringLiteral("\\\\.\\COM%1").arg(n);
}

int portNumberFromText(const QString& text) {
    // The match is unanchored, so the first COM followed by digits anywhere in the text counts.
    static const QRegularExpression re(QStringLiteral("COM(\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString portLinkDir() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QDir(runtime).filePath(QStringLiteral("tirma2"));
#ifdef Q_OS_WIN
    return QDir::temp().filePath(QStringLiteral("tirma2"));
#else
    return QStringLiteral("/tmp/tirma2-%1").arg(::getuid());
#endif
}

QString devicePath(int n, const QString& linkDir) {
#ifdef Q_OS_WIN
    Q_UNUSED(linkDir);
    return QStringLiteral("\\\\.\\COM%1").arg(n);
#else
    if (n < 1 || n > kMaxPortNumber) return {};
    const QString link = QDir(linkDir).filePath(QStringLiteral("com%1").arg(n));
    // A link, even one that points nowhere, takes precedence over the fixed device names.
    if (QFileInfo(link).isSymLink() || QFileInfo::exists(link)) return link;
    // Example: 40 is past 32 and within 64, so it maps to /dev/ttyUSB7.
    if (n <= 32) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
    if (n <= 64) return QStringLiteral("/dev/ttyUSB%1").arg(n - 33);
    if (n <= 96) return QStringLiteral("/dev/ttyACM%1").arg(n - 65);
    return {};
#endif
}

QList<int> probePorts(const std::function<bool(int, const QString&)>& canOpen, const QString& linkDir) {
    QList<int> found;
    for (int n = 1; n <= kMaxPortNumber; ++n) {
        const QString path = devicePath(n, linkDir);
        if (path.isEmpty()) continue;
#ifndef Q_OS_WIN
        if (!QFileInfo::exists(path)) continue;  // a dangling link or an absent device
#endif
        if (canOpen(n, path)) found.append(n);
    }
    return found;
}

}  // namespace devlink
