#include "Exchange.h"

#include <QDateTime>

Q_LOGGING_CATEGORY(lcFrames, "tirma2.link.frames", QtWarningMsg)

namespace devlink {

namespace {
QString hex(const std::uint8_t* bytes, std::size_t n) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(n)).toHex(' '));
}
QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")); }
}  // namespace

Exchange::Exchange(LinkState& state, ByteChannel& channel)
    : s_(state), channel_(channel), assembler_(state) {}

void Exchange::setHandler(std::uint8_t code, Handler handler) { handlers_[code] = std::move(handler); }

void Exchange::setHandler(std::uint8_t code, std::uint8_t subCode, Handler handler) {
    subHandlers_[std::uint16_t(code << 8 | subCode)] = std::move(handler);
}

void Exchange::setRecordBuilder(std::uint8_t kind, RecordBuilder builder) {
    recordBuilders_[kind] = std::move(builder);
}

void Exchange::TXD() {
    auto& f = s_.TxFrame;
    // 1. Header.
    const std::uint16_t device = deviceNumber ? deviceNumber() : 0;
    f[0] = frame::kStartByte;
    f[1] = frame::kRequestMark;
    f[2] = static_cast<std::uint8_t>(device / 256);
    f[3] = static_cast<std::uint8_t>(device % 256);
    f[4] = s_.RequestCode;
    // 2. Data length and, for code 3, the record.
    if (s_.RequestCode == 3) {
        if (const RecordBuilder& build = recordBuilders_[s_.txData(0)]) build();
    } else if (const int n = frame::fixedRequestLength(s_.RequestCode); n >= 0) {
        f[5] = static_cast<std::uint8_t>(n);
    }
    // 3. Checksum; 4. the byte string.
    frame::sealFrame(f.data());
    const std::size_t size = std::size_t(f[5]) + frame::kOverhead;
    const QByteArray bytes(reinterpret_cast<const char*>(f.data()), qsizetype(size));
    // 5. Receiver reset: a new request discards any answer still arriving.
    assembler_.reset();
    // 6. Send; a write error passes to the caller and nothing below runs.
    qCDebug(lcFrames).noquote() << stamp() << "TX" << hex(f.data(), size);
    channel_.write(bytes);
    // 7. Count it.
    if (raiseSent) raiseSent();
}

void Exchange::cp1RxChar() { receive(channel_.readAll()); }

void Exchange::receive(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (assembler_.feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))) {
        if (lcFrames().isDebugEnabled()) {
            qCDebug(lcFrames).noquote() << stamp() << "RX" << hex(s_.RxFrame.data(), s_.RxCount);
        }
        RX_OK();
    }
}

void Exchange::RX_OK() {
    if (s_.RxComplete != kFrameComplete) return;
    s_.RxComplete = 0;
    if (raiseAccepted) raiseAccepted();

    const std::uint8_t code = s_.rxCode();
    if (code == 1) s_.PollMissCount = 0;
    if (auto it = subHandlers_.find(std::uint16_t(code << 8 | s_.rxData(0))); it != subHandlers_.end() && it->second) {
        it->second();
    } else if (handlers_[code]) {
        handlers_[code]();
    } else {
        ++ignored_;
    }
}

}  // namespace devlink
