/*
 * Names a request from its code and data bytes, and gives the data length each answer's decoder
 * reads. requestName() treats data byte 0 as a sub-code only when data is present. A sub-code the
 * status or write case does not know leaves the switch for a generic row that shows code and
 * sub-code; an unknown code gets its own generic row. answerLength() follows the table of
 * Protocol.h.
 */
#include "RequestNames.h"

#include "device/ClockCodec.h"
#include "device/Protocol.h"
#include "link/FrameCodec.h"

namespace device {

RequestName requestName(std::uint8_t code, const QByteArray& data) {
    const bool hasSub = !data.isEmpty();
    // -1 stands for "no data byte", so it never equals a real sub-code 0..255.
    const int sub = hasSub ? std::uint8_t(data.at(0)) : -1;
    switch (code) {
    case code::kSpeed:
        // Request 0 without data is the probe. With data it is a speed order whose byte 0 is the
        // speed code.
        if (!hasSub) return {QStringLiteral("Проверка связи"), QStringLiteral("проверка связи"), QStringLiteral("probe")};
        // A code inside the speed table shows its baud rate. A code at or past kSpeedCount shows
        // the raw code instead of indexing past the table.
        return {sub < frame::kSpeedCount ? QStringLiteral("Установка скорости %1").arg(frame::kSpeeds[sub])
                                         : QStringLiteral("Установка скорости: код %1").arg(sub),
                QStringLiteral("установка скорости"), QStringLiteral("speed-set")};
    case code::kStatus:
        if (sub == code::kSampleSub)
            return {QStringLiteral("Запрос замера для калибровки"), QStringLiteral("калибровочный замер"),
                    QStringLiteral("calibration-sample")};
        if (sub == code::kStatusSub)
            return {QStringLiteral("Запрос состояния"), QStringLiteral("состояние устройства"), QStringLiteral("status")};
        // Any other sub-code falls through to the generic row after the switch.
        break;
    case code::kConfiguration:
        return {QStringLiteral("Чтение конфигурации"), QStringLiteral("чтение конфигурации"),
                QStringLiteral("configuration-read")};
    case code::kWrite:
        if (sub == code::kCoefficientWrite)
            return {QStringLiteral("Запись калибровочных коэффициентов"), QStringLiteral("запись калибровочных коэффициентов"),
                    QStringLiteral("coefficient-write")};
        if (sub == code::kConfigurationWrite)
            return {QStringLiteral("Запись конфигурации"), QStringLiteral("запись конфигурации"),
                    QStringLiteral("configuration-write")};
        break;
    case code::kClockSet: {
        QString row = QStringLiteral("Установка часов");
        const auto bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
        // The moment is added only when the data decode as a clock set; otherwise the row is the
        // bare name.
        if (const auto s = diag::decodeClockSet(bytes, int(data.size()))) {
            row += QStringLiteral(": ") + s->moment;
            if (s->stopped) row += QStringLiteral(", часы остановлены");
        }
        return {row, QStringLiteral("корректировка часов"), QStringLiteral("clock-set")};
    }
    case code::kProtocolPage:
        return {hasSub ? QStringLiteral("Запрос страницы протокола %1").arg(sub) : QStringLiteral("Запрос страницы протокола"),
                QStringLiteral("чтение страницы %1 протокола").arg(sub), QStringLiteral("protocol-page")};
    case code::kRecordRead:
        return {QStringLiteral("Чтение учётной записи"), QStringLiteral("чтение учетной записи"), QStringLiteral("record-read")};
    case code::kRecordReset:
        return {QStringLiteral("Обнуление учётной записи"), QStringLiteral("обнуление учетной записи"),
                QStringLiteral("record-reset")};
    case code::kVersion:
        return {QStringLiteral("Чтение версии"), QStringLiteral("версия программы МК"), QStringLiteral("version")};
    default:
        return {QStringLiteral("Запрос с кодом %1").arg(code), QStringLiteral("запрос %1").arg(code), QStringLiteral("request")};
    }
    // Reached only from the status and write cases with a sub-code they do not know. Code 1 with
    // data byte 7 gives "Запрос с кодом 1, подкод 7".
    return {QStringLiteral("Запрос с кодом %1, подкод %2").arg(code).arg(sub), QStringLiteral("запрос %1").arg(code),
            QStringLiteral("request")};
}

int answerLength(std::uint8_t c, int sub) {
    switch (c) {
    case code::kSpeed: return length::kAcknowledge;
    case code::kStatus:
        if (sub == code::kStatusSub) return length::kStatus;
        if (sub == code::kSampleSub) return length::kSample;
        // A status answer of another sub-code is read by nobody; 1 covers its sub-code byte.
        return 1;
    case code::kConfiguration: return length::kConfiguration;
    case code::kWrite: return length::kWriteAcknowledge;
    case code::kClockSet: return length::kClockSet;
    case code::kProtocolPage: return length::kProtocolPage;
    case code::kRecordRead:
    case code::kRecordReset: return length::kRecord;
    case code::kVersion: return length::kVersion;
    // An unknown code needs no data bytes.
    default: return 0;
    }
}

}  // namespace device
