/*
 * Turns the bytes of one line event into a few Russian words for the monitor. eventWords sorts by
 * kind: bytes marked unframed, or too few for a header, go to unframedWords; otherwise header byte
 * 4 gives the code and byte 5 the data length, and the data go to requestWords for a sent frame,
 * or to answerWords or shortAnswerWords for a received one. answerWords checks the data size
 * against answerLength before any decoder runs, so the decoders only see as many bytes as they
 * read. codeNames feeds the monitor's choice of code.
 */
#include "FrameWords.h"

#include "device/ClockCodec.h"
#include "device/RequestNames.h"
#include "device/DeviceStatus.h"
#include "device/Protocol.h"
#include "device/TextRules.h"
#include "link/Exchange.h"
#include "link/FrameCodec.h"

namespace monitor {

namespace {

const QString kUnframed = QStringLiteral("Байты вне кадра");

// Unsigned, so a byte of 0x80 or more compares with the codes and prints as 128..255, not as a
// negative number.
std::uint8_t at(const QByteArray& data, int k) { return std::uint8_t(data.at(k)); }
const std::uint8_t* bytesOf(const QByteArray& data) { return reinterpret_cast<const std::uint8_t*>(data.constData()); }

}  // namespace

QString requestWords(std::uint8_t code, const QByteArray& data) { return device::requestName(code, data).row; }

int answerLength(std::uint8_t code, const QByteArray& data) {
    // Empty data pass -1 as byte 0, so the length is chosen without reading past the end.
    return device::answerLength(code, data.isEmpty() ? -1 : at(data, 0));
}

QString shortAnswerWords(std::uint8_t code, const QByteArray& data) {
    return QStringLiteral("Короткий ответ: %1 из %2 байт данных").arg(data.size()).arg(answerLength(code, data));
}

QString answerWords(std::uint8_t code, const QByteArray& data) {
    namespace c = device::code;
    // Example: 1 data byte where answerLength gives 34 yields "Короткий ответ: 1 из 34 байт
    // данных", and no decoder runs.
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
    // The loop stops where fewer than kHeaderSize bytes remain, so p[i + 5] below is always in
    // range.
    for (qsizetype i = 0; i + qsizetype(frame::kHeaderSize) <= size; ++i) {
        if (p[i] != frame::kStartByte) continue;
        // Byte 5 of the header is the data length; the whole frame is that plus kOverhead.
        const qsizetype whole = qsizetype(p[i + 5]) + qsizetype(frame::kOverhead);
        const qsizetype rest = size - i;
        // Example: 8 bytes with the start byte at index 2 leave rest 6; with a data length of 10
        // the words say 6 of 10 + kOverhead bytes.
        if (rest < whole) return kUnframed + QStringLiteral(": кадр оборван, %1 из %2 байт").arg(rest).arg(whole);
        if (!frame::isWholeFrame(p + i, std::size_t(whole)))
            return kUnframed + QStringLiteral(": кадр с неверной контрольной суммой");
        // Only the first start byte with a whole header is judged; a whole frame with a good
        // checksum gets the plain words.
        break;
    }
    return kUnframed;
}

QString eventWords(const devlink::LineEvent& event) {
    const QByteArray& f = event.bytes;
    if (event.kind == devlink::LineEvent::Unframed || f.size() < qsizetype(frame::kHeaderSize))
        return unframedWords(f);
    const std::uint8_t code = std::uint8_t(f.at(4));
    // mid gives no more bytes than there are, so a cut data part arrives short and answerWords
    // says so.
    const QByteArray data = f.mid(qsizetype(frame::kHeaderSize), std::uint8_t(f.at(5)));
    if (event.kind == devlink::LineEvent::Sent) return requestWords(code, data);
    return event.isShort ? shortAnswerWords(code, data) : answerWords(code, data);
}

const QList<std::pair<int, QString>>& codeNames() {
    namespace c = device::code;
    // Built once, on the first call, and shared by every caller.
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
