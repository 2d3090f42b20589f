#pragma once
// The exchange state of the main window: frame buffers, the receiver's counters and flags,
// the multi-step operation in progress and the poll watchdog count. One instance, owned by
// the main window and handed to whoever sends, receives or chains requests.
#include <array>
#include <cstdint>

#include "link/FrameCodec.h"

namespace devlink {

// Bits of RxComplete.
constexpr std::uint8_t kFrameComplete = 0x01;
constexpr std::uint8_t kPollMark = 0x02;

// Values of ExchangeState.
enum : std::int32_t {
    kStateIdle = 0,
    kStateReportConfig = 20,
    kStateReportRecord = 21,
    kStateReportProtocol = 22,
    kStateSpeedOrdered = 25,
    kStateSpeedProbe1 = 26,
    kStateSpeedProbe2 = 27,
    kStateAuto14400 = 30,
    kStateSearch = 32,
};

struct LinkState {
    std::array<std::uint8_t, frame::kTxFrameSize> TxFrame{};
    std::uint8_t RequestCode = 0;
    std::array<std::uint8_t, frame::kRxFrameSize> RxFrame{};
    std::uint8_t RxCount = 0;
    std::uint8_t RxComplete = 0;
    std::int32_t ExchangeState = kStateIdle;
    std::int32_t PollMissCount = 0;

    // Data byte k of the outgoing / received frame.
    std::uint8_t& txData(int k) { return TxFrame[frame::kHeaderSize + k]; }
    std::uint8_t& txLength() { return TxFrame[5]; }
    std::uint8_t rxData(int k) const { return RxFrame[frame::kHeaderSize + k]; }
    const std::uint8_t* rxDataPtr() const { return RxFrame.data() + frame::kHeaderSize; }
    std::uint8_t rxCode() const { return RxFrame[4]; }
};

}  // namespace devlink
