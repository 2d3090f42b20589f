// Answering requests: checks that a frame is a request to this device, carries out what it
// asks (speed-set, configuration and coefficient writes, clock set, counter reset) and
// builds the answer: status, calibration sample, configuration record, protocol page,
// operating-time record, firmware version.
#include "Device.h"

#include <algorithm>

namespace sim {

std::optional<frame::Bytes> Device::answer(const std::uint8_t* f, std::size_t size, std::int64_t nowUs) {
    if (isOff(nowUs)) return std::nullopt;
    if (!frame::isWholeFrame(f, size) || frame::deviceOf(f) != number_) return std::nullopt;
    runUntil(nowUs);
    const std::uint8_t code = f[4];
    const std::size_t n = f[5];
    const std::uint8_t* d = f + frame::kHeaderSize;
    const int fixed = frame::fixedRequestLength(code);
    if (fixed >= 0 && n != static_cast<std::size_t>(fixed)) return std::nullopt;

    switch (code) {
    case 0:
        if (n == 0) return reply(0, {});
        if (n == 1 && d[0] < frame::kSpeedCount) {
            // Stored first, then acknowledged at the speed it came at (the caller took that
            // speed before the call); from then on the receiver is at the new speed, and a
            // power-up window ends here.
            baud_ = frame::kSpeeds[d[0]];
            windowEndUs_ = -1;
            store();
            return reply(0, {});
        }
        return std::nullopt;
    case 1:
        if (n != 1) return std::nullopt;
        if (d[0] == 0) return reply(1, statusData(nowUs));
        if (d[0] == 4) return reply(1, calibrationSample());
        return std::nullopt;
    case 2: {
        // Byte 0 is the stored speed's code, kept there by the constructor and store().
        return reply(2, frame::Bytes(config_.begin(), config_.end()));
    }
    case 3: {
        // Sub-command 0: the whole record but its byte 0; sub-command 1: the seven
        // coefficients alone (record bytes 18..31). Both are stored, then acknowledged with
        // the sub-command.
        std::size_t first = 0, end = 0;  // the record bytes written
        if (n == kConfigSize && d[0] == 0) {
            first = 1;
            end = kConfigSize;
            std::copy(d + 1, d + kConfigSize, config_.begin() + 1);
        } else if (n == 15 && d[0] == 1) {
            first = 18;
            end = 32;
            std::copy(d + 1, d + 15, config_.begin() + 18);
        } else {
            return std::nullopt;
        }
        if (storeDifferently_ >= 0 && std::size_t(storeDifferently_) >= first && std::size_t(storeDifferently_) < end)
            ++config_[std::size_t(storeDifferently_)];
        store();
        return reply(3, {d[0]});
    }
    case 4:
        // Registers: calibration, seconds, minutes, hours, day of week, day, month, year, reserved.
        clock_.set(d[0], d[1], d[2], d[3], d[5], d[6], d[7], nowUs);
        return reply(4, {});
    case 6:
        return reply(6, protocolPage(d[0]));
    case 7:
        return reply(7, operatingRecord(nowUs));
    case 8:
        operatingUs_ = 0;
        motorStarts_ = 0;
        selfStarts_ = 0;
        accountingStart_ = clock_.now(nowUs);
        return reply(8, operatingRecord(nowUs));
    case 15:
        return reply(15, version_);
    default:
        return std::nullopt;
    }
}

frame::Bytes Device::reply(std::uint8_t code, const frame::Bytes& data) const {
    return frame::buildFrame(number_, code, data, 0x01);
}

frame::Bytes Device::statusData(std::int64_t nowUs) {
    frame::Bytes d(34, 0);
    const int supply = measured(0, volts_ + noise(2));
    d[0] = 0;
    d[1] = flagsFor(supply);
    frame::putBe16(&d[2], static_cast<std::uint16_t>(supply));
    d[4] = static_cast<std::uint8_t>(48 + noise(1));
    const std::uint8_t inUse = config_[5] & 0x0F;
    for (int ch = 1; ch <= 6; ++ch) {
        int v = 0;
        if (ch <= 4) {
            const std::uint8_t bit = static_cast<std::uint8_t>(1u << (ch - 1));
            if (inUse & bit) v = (inputs_ & bit) ? 12 + noise(1) : 218 + noise(1);
        } else if (ch == 5) {
            v = motor_ ? 220 + noise(1) : 0;
        } else {
            v = contact_ ? 220 + noise(1) : 3;
        }
        frame::putBe16(&d[5 + 2 * (ch - 1)], static_cast<std::uint16_t>(measured(ch, v)));
    }
    const CivilTime t = clock_.now(nowUs);
    d[17] = static_cast<std::uint8_t>(toBcd(t.second) | (clock_.stopped() ? 0x80 : 0));
    d[18] = toBcd(t.minute);
    d[19] = toBcd(t.hour);
    d[20] = toBcd(t.day);
    d[21] = toBcd(t.month);
    d[22] = toBcd(t.year % 100);
    d[23] = clock_.calibration();
    d[24] = 0;
    const auto seconds = static_cast<std::uint32_t>(operatingUs_ / 1000000);
    d[25] = static_cast<std::uint8_t>(seconds >> 24);
    d[26] = static_cast<std::uint8_t>(seconds >> 16);
    d[27] = static_cast<std::uint8_t>(seconds >> 8);
    d[28] = static_cast<std::uint8_t>(seconds);
    frame::putBe16(&d[29], motorStarts_);
    d[31] = selfStarts_;
    d[32] = config_[5] & 0x2F;
    d[33] = config_[32];
    return d;
}

frame::Bytes Device::operatingRecord(std::int64_t) {
    frame::Bytes d(13, 0);
    const auto seconds = static_cast<std::uint32_t>(operatingUs_ / 1000000);
    d[0] = static_cast<std::uint8_t>(seconds >> 24);
    d[1] = static_cast<std::uint8_t>(seconds >> 16);
    d[2] = static_cast<std::uint8_t>(seconds >> 8);
    d[3] = static_cast<std::uint8_t>(seconds);
    frame::putBe16(&d[4], motorStarts_);
    d[6] = selfStarts_;
    d[7] = toBcd(accountingStart_.second);
    d[8] = toBcd(accountingStart_.minute);
    d[9] = toBcd(accountingStart_.hour);
    d[10] = toBcd(accountingStart_.day);
    d[11] = toBcd(accountingStart_.month);
    d[12] = toBcd(accountingStart_.year % 100);
    return d;
}

frame::Bytes Device::protocolPage(std::uint8_t page) const {
    frame::Bytes d(1 + 20 * kEventSize, 0);
    d[0] = page;
    for (std::size_t k = 0; k < 20; ++k) {
        const std::size_t slot = std::size_t(page) * 20 + k;
        if (slot >= kEventSlots) break;
        std::copy(events_[slot].begin(), events_[slot].end(), d.begin() + static_cast<std::ptrdiff_t>(1 + k * kEventSize));
    }
    return d;
}

}  // namespace sim
