#pragma once
// A whole frame as the device would send it, for feeding the receiver in tests, and the
// device's packed-decimal digits.
#include <QByteArray>

#include "link/FrameCodec.h"

inline QByteArray frameBytes(quint16 device, std::uint8_t code, const QByteArray& data) {
    const auto f = frame::buildFrame(device, code, frame::Bytes(data.begin(), data.end()));
    return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}

// Two decimal digits packed in a byte, as the device sends its clock fields.
inline std::uint8_t bcd(int v) { return std::uint8_t(((v / 10) << 4) | (v % 10)); }
