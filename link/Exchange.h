#pragma once
// The exchange engine: TXD, the only sender of request frames, and RX_OK, the dispatcher
// of answer frames by response code. It knows nothing of the features: they register their
// answer handlers by response code and the builders of the records they send with request
// 3 by data byte 0; the window sets the hooks for the device number and the two counters.
#include <QLoggingCategory>

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "link/ByteChannel.h"
#include "link/FrameAssembler.h"
#include "link/LinkState.h"

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

namespace devlink {

class Exchange {
public:
    using Handler = std::function<void()>;
    // Fills data bytes 1.. of TxFrame and the data length of a request-3 frame.
    using RecordBuilder = std::function<void()>;

    Exchange(LinkState& state, ByteChannel& channel);

    // Hooks set by the main window.
    std::function<std::uint16_t()> deviceNumber;  // the device number at the moment of sending
    std::function<void()> raiseSent;              // counter of frames sent + 1
    std::function<void()> raiseAccepted;          // counter of frames accepted + 1

    // Handler of a response code, or of a response code with a given data byte 0
    // (the latter wins when both are set).
    void setHandler(std::uint8_t code, Handler handler);
    void setHandler(std::uint8_t code, std::uint8_t subCode, Handler handler);

    // Builder of the request-3 record whose data byte 0 is `kind`. A request 3 of a kind
    // without a builder goes out with the data length left in TxFrame.
    void setRecordBuilder(std::uint8_t kind, RecordBuilder builder);

    // Builds the frame of RequestCode from TxFrame, resets the receiver and sends it.
    void TXD();

    // Receive notification: reads everything waiting and runs the assembler.
    void cp1RxChar();

    // Feeds received bytes as one notification (cp1RxChar without the port).
    void receive(const QByteArray& bytes);

    // The dispatcher.
    void RX_OK();

    std::uint64_t ignoredFrames() const { return ignored_; }
    LinkState& state() { return s_; }

private:
    LinkState& s_;
    ByteChannel& channel_;
    FrameAssembler assembler_;
    std::array<Handler, 256> handlers_{};
    std::unordered_map<std::uint16_t, Handler> subHandlers_;  // key: code << 8 | data byte 0
    std::array<RecordBuilder, 256> recordBuilders_{};
    std::uint64_t ignored_ = 0;
};

}  // namespace devlink
