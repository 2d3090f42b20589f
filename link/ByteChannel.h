#pragma once
#include <QByteArray>

namespace devlink {

// What the exchange engine needs of the serial line: send a frame, take what arrived.
class ByteChannel {
public:
    virtual ~ByteChannel() = default;
    // Queues all of `bytes`; on a closed line sends nothing and returns false without error.
    // May throw devlink::SerialError.
    virtual bool write(const QByteArray& bytes) = 0;
    // Every byte received and not yet read.
    virtual QByteArray readAll() = 0;
};

}  // namespace devlink
