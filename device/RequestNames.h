#pragma once
// What each request of the device protocol is called, in one table: the line monitor's row
// ("Чтение конфигурации"), the words of a sentence about it ("не ответило на запрос «чтение
// конфигурации»") and the key scripts read ("configuration-read").
#include <QByteArray>
#include <QString>

#include <cstdint>

namespace device {

struct RequestName {
    QString row;     // a row of the line monitor, with what the data says (page, speed, moment)
    QString object;  // in a sentence: «…»
    QString key;     // for --json
};

// The request of `code` with data bytes `data`.
RequestName requestName(std::uint8_t code, const QByteArray& data);

// The data bytes the answer to a request of `code` with data byte 0 `sub` (-1: none) must
// carry for its decoder (the table of device/Protocol.h); 1 for a sub-code nobody reads.
int answerLength(std::uint8_t code, int sub);

}  // namespace device
