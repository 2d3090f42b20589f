#include "FrameWords.h"

#include "device/ClockCodec.h"
#include "device/DeviceStatus.h"
#include "device/Protocol.h"
#include "device/TextRules.h"
#include "link/Exchange.h"
#include "link/FrameCodec.h"

namespace monitor {

namespace {

const QString kUnframed = QStringLiteral("Байты вне кадра");

std::uint8_t at(const QByteArray& data, int k) { return std::uint8_t(data.at(k)); }
const std::uint8_t* bytesOf(const QByteArray& data) { return reinterpret_cast<const std::uint8_t*>(data.constData()); }

// The clock-set request's moment: "12:34:56 05.06.26", and whether the clock is to stand.
QString clockSetWords(const QByteArray& d) {
    QString words = QStringLiteral("Установка часов");
    if (d.size() < 8) return words;
    using text::packedDecimal;
    using text::twoDigits;
    words += QStringLiteral(": ") + twoDigits(packedDecimal(at(d, 3), text::kHoursTens)) + u':' +
             twoDigits(packedDecimal(at(d, 2), text::kMinutesTens)) + u':' +
             twoDigits(packedDecimal(at(d, 1), text::kSecondsTens)) + u' ' +
             twoDigits(packedDecimal(at(d, 5), text::kDayTens)) + u'.' +
             twoDigits(packedDecimal(at(d, 6), text::kMonthTens)) + u'.' +
             twoDigits(packedDecimal(at(d, 7), text::kYearTens));
    if (at(d, 1) & 0x80) words += QStringLiteral(", часы остановлены");
    return words;
}

}  // namespace

QString requestWords(std::uint8_t code, const QByteArray& data) {
    namespace c = device::code;
    const bool hasSub = !data.isEmpty();
    const int sub = hasSub ? at(data, 0) : -1;
    switch (code) {
    case c::kSpeed:
        if (!hasSub) return QStringLiteral("Проверка связи");
        if (sub < frame::kSpeedCount) return QStringLiteral("Установка скорости %1").arg(frame::kSpeeds[sub]);
        return QStringLiteral("Установка скорости: код %1").arg(sub);
    case c::kStatus:
        if (sub == c::kStatusSub) return QStringLiteral("Запрос состояния");
        if (sub == c::kSampleSub) return QStringLiteral("Запрос замера для калибровки");
        break;
    case c::kConfiguration: return QStringLiteral("Чтение конфигурации");
    case c::kWrite:
        if (sub == c::kConfigurationWrite) return QStringLiteral("Запись конфигурации");
        if (sub == c::kCoefficientWrite) return QStringLiteral("Запись калибровочных коэффициентов");
        break;
    case c::kClockSet: return clockSetWords(data);
    case c::kProtocolPage:
        return hasSub ? QStringLiteral("Запрос страницы протокола %1").arg(sub)
                      : QStringLiteral("Запрос страницы протокола");
    case c::kRecordRead: return QStringLiteral("Чтение учётной записи");
    case c::kRecordReset: return QStringLiteral("Обнуление учётной записи");
    case c::kVersion: return QStringLiteral("Чтение версии");
    default: return QStringLiteral("Запрос с кодом %1").arg(code);
    }
    return hasSub ? QStringLiteral("Запрос с кодом %1, подкод %2").arg(code).arg(sub)
                  : QStringLiteral("Запрос с кодом %1").arg(code);
}

int answerLength(std::uint8_t code, const QByteArray& data) {
    namespace c = device::code;
    namespace n = device::length;
    switch (code) {
    case c::kSpeed: return n::kAcknowledge;
    case c::kStatus:
        if (data.isEmpty()) return 1;
        if (at(data, 0) == c::kStatusSub) return n::kStatus;
        if (at(data, 0) == c::kSampleSub) return n::kSample;
        return 1;
    case c::kConfiguration: return n::kConfiguration;
    case c::kWrite: return n::kWriteAcknowledge;
    case c::kClockSet: return n::kClockSet;
    case c::kProtocolPage: return n::kProtocolPage;
    case c::kRecordRead:
    case c::kRecordReset: return n::kRecord;
    case c::kVersion: return n::kVersion;
    default: return 0;
    }
}

QString shortAnswerWords(std::uint8_t code, const QByteArray& data) {
    return QStringLiteral("Короткий ответ: %1 из %2 байт данных").arg(data.size()).arg(answerLength(code, data));
}

QString answerWords(std::uint8_t code, const QByteArray& data) {
    namespace c = device::code;
    if (data.size() < answerLength(code, data)) return shortAnswerWords(code, data);
    switch (code) {
    case c::kSpeed: return QStringLiteral("Подтверждение");
    case c::kStatus:
        if (at(data, 0) == c::kStatusSub) {
            const diag::StatusTexts t = diag::statusTexts(diag::DeviceStatus::decode(bytesOf(data)));
            return QStringLiteral("Состояние: Uп %1 В, %2").arg(t.supply, t.time);
        }
        if (at(data, 0) == c::kSampleSub) return QStringLiteral("Замер для калибровки");
        return QStringLiteral("Ответ с кодом %1, подкод %2").arg(code).arg(at(data, 0));
    case c::kConfiguration: return QStringLiteral("Конфигурация");
    case c::kWrite:
        if (at(data, 0) == c::kConfigurationWrite) return QStringLiteral("Запись принята");
        if (at(data, 0) == c::kCoefficientWrite) return QStringLiteral("Запись коэффициентов принята");
        return QStringLiteral("Запись принята, подкод %1").arg(at(data, 0));
    case c::kClockSet: return QStringLiteral("Часы установлены");
    case c::kProtocolPage: return QStringLiteral("Страница протокола %1").arg(at(data, 0));
    case c::kRecordRead: return QStringLiteral("Учётная запись");
    case c::kRecordReset: return QStringLiteral("Учётная запись обнулена");
    case c::kVersion:
        return QStringLiteral("Версия: ") + diag::decodeVersionText(bytesOf(data), device::length::kVersion);
    default: return QStringLiteral("Ответ с кодом %1").arg(code);
    }
}

QString unframedWords(const QByteArray& bytes) {
    // Read from the first start byte that has a whole header after it.
    const auto* p = bytesOf(bytes);
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i + qsizetype(frame::kHeaderSize) <= size; ++i) {
        if (p[i] != frame::kStartByte) continue;
        const qsizetype whole = qsizetype(p[i + 5]) + qsizetype(frame::kOverhead);
        const qsizetype rest = size - i;
        if (rest < whole) return kUnframed + QStringLiteral(": кадр оборван, %1 из %2 байт").arg(rest).arg(whole);
        if (!frame::isWholeFrame(p + i, std::size_t(whole)))
            return kUnframed + QStringLiteral(": кадр с неверной контрольной суммой");
        break;
    }
    return kUnframed;
}

QString eventWords(const devlink::LineEvent& event) {
    const QByteArray& f = event.bytes;
    if (event.kind == devlink::LineEvent::Unframed || f.size() < qsizetype(frame::kHeaderSize))
        return unframedWords(f);
    const std::uint8_t code = std::uint8_t(f.at(4));
    const QByteArray data = f.mid(qsizetype(frame::kHeaderSize), std::uint8_t(f.at(5)));
    if (event.kind == devlink::LineEvent::Sent) return requestWords(code, data);
    return event.isShort ? shortAnswerWords(code, data) : answerWords(code, data);
}

const QList<std::pair<int, QString>>& codeNames() {
    namespace c = device::code;
    static const QList<std::pair<int, QString>> names = {
        {c::kSpeed, QStringLiteral("скорость, проверка связи")},
        {c::kStatus, QStringLiteral("состояние, замер")},
        {c::kConfiguration, QStringLiteral("конфигурация")},
        {c::kWrite, QStringLiteral("запись")},
        {c::kClockSet, QStringLiteral("часы")},
        {c::kProtocolPage, QStringLiteral("протокол")},
        {c::kRecordRead, QStringLiteral("учётная запись")},
        {c::kRecordReset, QStringLiteral("обнуление учётной записи")},
        {c::kVersion, QStringLiteral("версия")},
    };
    return names;
}

}  // namespace monitor
