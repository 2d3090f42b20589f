/*
 * Turns a failed serial open into advice for the user. describeOpenFailure inspects the device
 * node (whether it exists, read-write access, owning group), and classifyOpenFailure picks one of
 * four outcomes from Qt's error and those facts. openFailureDetails then words the outcome, and
 * portHolder is asked for the holding program only when the port is busy. portHolder works on
 * Linux only; it looks first at serial lock files and then at the fd tables in /proc that can be
 * read.
 */
#include "OpenFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace devlink {

OpenFailure classifyOpenFailure(QSerialPort::SerialPortError error, bool deviceExists, bool accessible) {
    // A missing node wins over any Qt error code, so a dangling link is reported as NoDevice even
    // when Qt said PermissionError.
    if (error == QSerialPort::DeviceNotFoundError || !deviceExists) return OpenFailure::NoDevice;
    if (error == QSerialPort::PermissionError) return accessible ? OpenFailure::Busy : OpenFailure::NoPermission;
    return OpenFailure::Other;
}

QString openFailureDetails(OpenFailure failure, const QString& device, const QString& group,
                           const QString& systemMessage, const QString& holder) {
    const QString path = QDir::toNativeSeparators(device);
    QString what;
    switch (failure) {
    case OpenFailure::NoDevice:
        what = QStringLiteral("Устройство %1 не найдено: адаптер не подключён или система дала ему другое имя. "
                              "Подключите адаптер и выберите порт снова.")
                   .arg(path);
        break;
    case OpenFailure::Busy:
        what = holder.isEmpty()
                   ? QStringLiteral("Устройство %1 занято другой программой. Закройте её и выберите порт снова.").arg(path)
                   : QStringLiteral("Устройство %1 занято другой программой: %2. Закройте её и выберите порт снова.")
                         .arg(path, holder);
        break;
    case OpenFailure::NoPermission:
        what = QStringLiteral("Нет прав на устройство %1: последовательные порты доступны пользователям группы %2. "
                              "Добавьте пользователя в группу %2 (sudo usermod -aG %2 $USER) и войдите в систему "
                              "заново.")
                   .arg(path, group.isEmpty() ? QStringLiteral("dialout") : group);
        break;
    case OpenFailure::Other:
        what = QStringLiteral("Устройство %1 не открылось.").arg(path);
        break;
    }
    // The system message goes on its own line after the advice, for every kind of failure.
    if (!systemMessage.isEmpty()) what += QStringLiteral("\nСообщение системы: %1").arg(systemMessage);
    return what;
}

QString portHolder(const QString& device) {
#ifdef Q_OS_LINUX
    // Resolving links first lets the lock name and the fd targets be compared with the real node;
    // a path that cannot be resolved gives no holder.
    const QString node = QFileInfo(device).canonicalFilePath();
    if (node.isEmpty()) return {};
    auto named = [](const QString& pid) -> QString {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly)) return {};
        return QStringLiteral("%1 (PID %2)").arg(QString::fromLocal8Bit(comm.readAll()).trimmed(), pid);
    };
    // A serial lock file (Qt's, minicom's): its first line is the holder's PID.
    const QString lockName = QStringLiteral("LCK..") + QFileInfo(node).fileName();
    for (const char* dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        QFile lock(QDir(QLatin1String(dir)).filePath(lockName));
        if (!lock.open(QIODevice::ReadOnly)) continue;
        const QString pid = QString::fromLatin1(lock.readLine()).trimmed();
        // A PID that is zero, negative or not numeric is skipped, and a lock whose process has no
        // readable comm file does not end the search.
        if (!pid.isEmpty() && pid.toLongLong() > 0)
            if (const QString who = named(pid); !who.isEmpty()) return who;
    }
    // The open files of every process this user may look at.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs);
    // The first process with a descriptor pointing at the node is returned; fd folders that cannot
    // be listed yield no entries and are passed over.
    for (const QString& pid : pids) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == node) return named(pid);
    }
#else
    Q_UNUSED(device)
#endif
    return {};
}

QString describeOpenFailure(QSerialPort::SerialPortError error, const QString& device, const QString& systemMessage) {
    // A port link that points nowhere is a device that is not there.
    const QString node = QFileInfo(device).isSymLink() ? QFileInfo(device).symLinkTarget() : device;
    bool exists = QFileInfo::exists(node);
    bool accessible = true;
    QString groupName;
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(node);
    // On systems other than Unix, accessible stays true and exists comes only from QFileInfo, so a
    // PermissionError there is always classified as Busy.
    accessible = ::access(native.constData(), R_OK | W_OK) == 0;
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (const struct group* g = ::getgrgid(st.st_gid)) groupName = QString::fromLocal8Bit(g->gr_name);
    } else {
        exists = false;
    }
#endif
    const OpenFailure failure = classifyOpenFailure(error, exists, accessible);
    return openFailureDetails(failure, node, groupName, systemMessage,
                              failure == OpenFailure::Busy ? portHolder(node) : QString());
}

}  // namespace devlink
