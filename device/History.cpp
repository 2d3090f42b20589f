/*
 * Keeps the record last read from a device as a settings file in that device's folder under the
 * user's data location. Each file is named by its UTC stamp, a sequence number and the action, so
 * the names sort in the order the files were made. save() works out the name from the files
 * already made in the same millisecond and writes the file whole. It then trims the folder to the
 * newest kKept, using entries(). entries() lists the names in descending order and keeps only
 * those that entryAt() can parse.
 */
#include "History.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>

#include <algorithm>

#include "device/SettingsFields.h"
#include "frameworks/files/SaveFile.h"

namespace device {

namespace {

// Every stamp has the same width: 8 date digits, 'T', 9 time digits including milliseconds, then
// 'Z'. String order is therefore time order, e.g. 13 Dec 2026 07:00:00.123 UTC gives
// 20261213T070000123Z.
const QString kStampFormat = QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'");

// A name the history gave: its time stamp, sequence number and action.
const QRegularExpression& entryName() {
    // Group 1 is the stamp, group 2 the three-digit sequence and group 3 the action key. Being
    // static, the pattern is compiled once and shared by every call.
    static const QRegularExpression re(
        QStringLiteral("^(\\d{8}T\\d{9}Z)-(\\d{3})-(configuration-write|calibration-write)\\.json$"));
    return re;
}

}  // namespace

QString History::actionKey(Action action) {
    return action == Action::CalibrationWrite ? QStringLiteral("calibration-write") : QStringLiteral("configuration-write");
}

QString History::actionText(Action action) {
    return action == Action::CalibrationWrite ? QStringLiteral("Калибровка") : QStringLiteral("Запись конфигурации");
}

QString History::folder() const {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // This is empty when Qt knows no data location; save() and entries() both treat that as having
    // no folder.
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("tirma2/history/%1").arg(number_));
}

bool History::save(const config::RecordBytes& lastRead, Action action, const QString& firmware, const QDateTime& time,
                   QString* why) const {
    const QString dir = folder();
    if (dir.isEmpty()) {
        *why = QStringLiteral("папка данных пользователя неизвестна");
        return false;
    }
    if (!QDir().mkpath(dir)) {
        *why = QStringLiteral("папку %1 не удалось создать").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    // After every entry already made within the same millisecond.
    const QString stamp = time.toUTC().toString(kStampFormat);
    int sequence = 0;
    // The glob narrows the list to this stamp and the pattern drops names of any other form. The
    // sequence ends one past the highest found, e.g. existing -000 and -002 give 3, and none gives
    // 0.
    for (const QString& name : QDir(dir).entryList({stamp + QStringLiteral("-*.json")}, QDir::Files)) {
        const QRegularExpressionMatch m = entryName().match(name);
        if (m.hasMatch()) sequence = std::max(sequence, m.captured(2).toInt() + 1);
    }
    // Three digits hold only 0..999, so a thousandth file in one millisecond would lose the fixed
    // width that the sort relies on.
    if (sequence > 999) {
        *why = QStringLiteral("слишком много записей за одну миллисекунду");
        return false;
    }
    const QString path = QDir(dir).filePath(
        QStringLiteral("%1-%2-%3.json").arg(stamp).arg(sequence, 3, 10, QLatin1Char('0')).arg(actionKey(action)));
    const config::SettingsOrigin origin{number_, firmware, time, actionKey(action)};
    if (!files::saveWhole(path, config::settingsFileOf(lastRead, origin), why)) return false;

    // entries() is newest first, so every entry from index kKept on is older than the ones kept.
    const QList<Entry> all = entries();
    for (qsizetype i = kKept; i < all.size(); ++i) QFile::remove(all[i].path);
    return true;
}

std::optional<History::Entry> History::entryAt(const QString& path) {
    const QFileInfo file(path);
    const QRegularExpressionMatch m = entryName().match(file.fileName());
    if (!m.hasMatch()) return std::nullopt;
    const QString stamp = m.captured(1);
    // The date is the first 8 characters and the time is characters 9..17, skipping the 'T'. A
    // stamp that fits the pattern but is no real date, such as month 13, gives an invalid t, and
    // the file is not an entry.
    const QDateTime t(QDate::fromString(stamp.left(8), QStringLiteral("yyyyMMdd")),
                      QTime::fromString(stamp.mid(9, 9), QStringLiteral("HHmmsszzz")), QTimeZone::utc());
    if (!t.isValid()) return std::nullopt;
    return Entry{path, t,
                 m.captured(3) == actionKey(Action::CalibrationWrite) ? Action::CalibrationWrite
                                                                      : Action::ConfigurationWrite};
}

QList<History::Entry> History::entries() const {
    const QString dir = folder();
    if (dir.isEmpty()) return {};
    QStringList names = QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files);
    // Descending name order is newest first because the fixed-width stamp leads each name. For
    // equal stamps, the higher sequence comes first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a > b; });
    QList<Entry> out;
    for (const QString& name : names)
        if (const std::optional<Entry> e = entryAt(QDir(dir).filePath(name))) out << *e;
    return out;
}

}  // namespace device
