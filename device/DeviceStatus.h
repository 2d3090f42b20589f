#pragma once
// The device status answer (response code 1, data byte 0 = 0) and the texts it yields.
#include <QString>

#include "device/TextRules.h"

#include <array>
#include <cstdint>

namespace diag {

constexpr int kStatusDataBytes = 34;

// State flags of data byte 1.
constexpr std::uint8_t kFlagRelays = 0x10;
constexpr std::uint8_t kFlagPermission = 0x20;
constexpr std::uint8_t kFlagNormal = 0x40;
constexpr std::uint8_t kFlagCritical = 0x80;
// Items-in-use byte: bits 0-3 inputs 1..4, bit 5 the permission contact.
constexpr std::uint8_t kPermissionInUse = 0x20;

struct DeviceStatus {
    std::uint8_t subCode = 0;
    std::uint8_t flags = 0;
    std::uint16_t supply = 0;
    std::uint8_t oneByte = 0;
    std::array<std::uint16_t, 6> channels{};
    text::DeviceTime time;  // data bytes 17..22
    bool clockStopped = false;
    int calibration = 0;  // -31..31
    std::uint32_t operatingTime = 0;
    std::uint16_t motorStarts = 0;
    std::uint8_t selfStarts = 0;
    std::uint8_t inUse = 0;
    std::uint8_t types = 0;

    // From data bytes 0..33 of the answer.
    static DeviceStatus decode(const std::uint8_t* data);
};

// The page texts of a status.
struct StatusTexts {
    QString time;           // ttime, "23:59:59"
    QString date;           // tDATE, "01.12.2009г."
    QString supply;         // st_up and uptxt
    QString operatingTime;  // st_tdvd
    QString motorStarts;    // st_kvdvd
    QString selfStarts;     // st_kzdvd
};
StatusTexts statusTexts(const DeviceStatus& s);

// Calibration byte: bits 0-4 magnitude, bit 5 set = plus.
int calibrationFromByte(std::uint8_t byte);
std::uint8_t calibrationToByte(int value);

}  // namespace diag
