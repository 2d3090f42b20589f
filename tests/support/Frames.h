#pragma once
// A whole frame as the device would send it, for feeding the receiver in tests.
#include <QByteArray>

#include "link/FrameCodec.h"

inline QByteArray frameBytes(quint16 device, std::uint8_t code, const QByteArray& data) {
    const auto f = frame::buildFrame(device, code, frame::Bytes(data.begin(), data.end()));
    return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}
