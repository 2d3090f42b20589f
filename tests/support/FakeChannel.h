#pragma once
// A serial line for tests: records every frame written and serves scripted input.
#include <QByteArray>
#include <QList>

#include "link/ByteChannel.h"

class FakeChannel final : public devlink::ByteChannel {
public:
    QList<QByteArray> written;
    QByteArray input;
    bool open = true;

    bool write(const QByteArray& bytes) override {
        if (!open) return false;
        written.append(bytes);
        return true;
    }
    QByteArray readAll() override { return std::exchange(input, {}); }
};
