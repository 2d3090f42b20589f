/*
 * Puts a Russian cause before the system's error text when that text contains the strerror message
 * of a known errno. An empty or unknown text is replaced by the errno's own message, or by fixed
 * words when no errno is known.
 */
#include "Reasons.h"

#include <cerrno>
#include <cstring>

namespace files {

QString reasonInWords(const QString& system, int error) {
    struct Cause {
        int error;
        const char* words;
    };
    static const Cause causes[] = {
        {ENOSPC, "нет места на диске"},
        {EDQUOT, "исчерпана дисковая квота"},
        {EFBIG, "файл больше, чем позволено записать"},
        {EACCES, "нет прав"},
        {EPERM, "нет прав"},
        {ENOENT, "нет такого файла или папки"},
        {EBUSY, "занято другой программой"},
        {EROFS, "диск только для чтения"},
        {EISDIR, "это папка"},
    };
    QString text = system.trimmed();
    // An empty text or "Unknown error" in any case counts as unknown. With a nonzero errno,
    // strerror(error) is matched in its place.
    const bool unknown = text.isEmpty() || text.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0;
    if (unknown && error != 0) text = QString::fromLocal8Bit(std::strerror(error));
    else if (unknown) return QStringLiteral("неизвестная ошибка");
    // The first cause whose strerror text appears wins; EACCES and EPERM share the same words.
    for (const Cause& c : causes) {
        const QString known = QString::fromLocal8Bit(std::strerror(c.error));
        if (text.contains(known, Qt::CaseInsensitive))
            return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(c.words), text);
    }
    return text;
}

}  // namespace files
