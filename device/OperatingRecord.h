#pragma once
// The operating-time record (answers 7 and 8): motor running time, motor starts, self-starts
// and the moment from which they are counted. Pure code: no widgets.
//
//   0..3   running time, s, 32 bits high byte first
//   4, 5   motor starts, 16 bits high byte first
//   6      self-starts
//   7..12  start of accounting: seconds, minutes, hours, day, month, year within the century
//          (packed decimal, tens masks 0x70, 0x70, 0x30, 0x30, 0x10, 0xF0)
#include <QString>

#include "device/TextRules.h"

#include <cstdint>

namespace records {

struct OperatingRecord {
    std::uint32_t seconds = 0;
    std::uint16_t starts = 0;
    std::uint8_t selfStarts = 0;
    text::DeviceTime start;  // bytes 7..12

    // From data bytes 0..12 of the answer.
    static OperatingRecord decode(const std::uint8_t* data);

    // st_nuh: "05.03.2011г/14:07:09" (day, month, ".20" and the year, "г/", the time; each
    // field with a leading 0 below 10, 100 and more with all their digits).
    QString startText() const;
    // st_tdv: hours (at least five digits), minutes and seconds, "00001:02:05".
    QString runningTimeText() const;
    QString startsText() const;      // st_kvdv
    QString selfStartsText() const;  // st_kzdv
};

}  // namespace records
