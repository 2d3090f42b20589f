#pragma once
// The device's configuration: 69 bytes that travel in a configuration answer (response 2)
// and, with data byte 0 = 0, in a configuration write (request 3).
//
//   0      speed code 0..10 in an answer (11 and more mean 9600); 0 in a write
//   1      limit voltage of the control inputs, V
//   2      flags: bits 0-3 inputs 1..4 inverted, 4 motor input inverted, 5 enable contact
//          inverted, 6 independent control, 7 self-start permitted
//   3, 4   recording into the event protocol with the motor on / off: bits 0-3 inputs,
//          5 enable contact, 6 normal voltage, 7 critical voltage (bit 4 always 0)
//   5      in use: bits 0-3 inputs 1..4, bit 5 enable contact
//   6..13  delays in units of 20 ms: inputs 1..4, motor, enable contact, normal and
//          critical voltage check
//   14..17 normal voltage V, critical voltage V, self-start delay s, permission time s
//   18..31 seven calibration coefficients, 16 bits high byte first: supply, channels 1..6
//   32     input types, two bits per input (input 1 in bits 1-0): 0 СТОП1, 1 СТОП2, 2 ГАО, 3 ТРЗ
//   33..48 equipment type, 49..64 object or installation: Windows-1251, padded with spaces
//   65..68 bus protocol (0 ZORBUS, 1 ZORMBR), network address, Tb ms, Te ms
//
// A plain value: decode() takes every byte as it is (no range is applied: the page shows a
// value outside a field's range at its nearest bound), encode() writes the record of a write.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace config {

constexpr int kRecordSize = 69;
constexpr int kTextSize = 16;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;
using TextBytes = std::array<std::uint8_t, kTextSize>;

// The item of an input's list: 0 "НЕТ" (not in use), 1 "СТОП1", 2 "СТОП2", 3 "ГАО", 4 "ТРЗ".
enum InputType : int { kNone = 0, kStop1 = 1, kStop2 = 2, kGao = 3, kTrz = 4 };

struct InputSettings {
    int type = kNone;       // in-use bit and two type bits
    int delayMs = 240;      // byte 6..9, ms (a multiple of 20 when decoded)
    bool inverted = true;   // byte 2
    bool logOn = false;     // byte 3
    bool logOff = false;    // byte 4
    bool operator==(const InputSettings&) const = default;
};

struct ConfigRecord {
    int speedCode = 5;  // byte 0 of an answer, as received (0..255)
    int limitVoltage = 140;
    std::array<InputSettings, 4> inputs{};
    int motorDelayMs = 40;
    bool motorInverted = false;
    int permissionDelayMs = 100;
    bool permissionInverted = false;
    bool permissionInUse = false;
    bool permissionLogOn = false, permissionLogOff = false;
    int normalVoltage = 205, normalDelayMs = 100;
    bool normalLogOn = false, normalLogOff = false;
    int criticalVoltage = 170, criticalDelayMs = 240;
    bool criticalLogOn = false, criticalLogOff = false;
    int selfStartDelayS = 3, selfStartPermissionS = 15;
    bool selfStart = false;
    bool independentControl = false;  // clear: sequential control
    std::array<std::uint16_t, 7> coefficients{};  // supply, channels 1..6
    TextBytes equipmentType{};  // as on the line
    TextBytes installation{};
    int busProtocol = 0;  // byte 65 as received: 0 ZORBUS, 1 ZORMBR, anything else unknown
    int address = 1, silenceMs = 5, endMs = 3;  // bytes 66, 67 (Tb), 68 (Te)

    // From the 69 data bytes of a configuration answer.
    static ConfigRecord decode(const std::uint8_t* data);
    // The 69 data bytes of a configuration write: byte 0 is 0, delays are divided by 20
    // (truncated), numbers are taken modulo 256 (16 bits for the coefficients): the page
    // keeps every field within a range that fits.
    RecordBytes encode() const;

    bool operator==(const ConfigRecord&) const = default;
};

// Texts of the record. Windows-1251 carries ASCII, Cyrillic and a few signs; a byte that is
// not a printable character (0x00-0x1F, 0x7F, the unassigned 0x98) is shown as a visible
// stand-in (U+2400-U+241F, U+2421, U+FFFD), so that a text read and written back unchanged
// gives the same bytes.
QString textFromBytes(const TextBytes& bytes);
// The 16 bytes of a text: its characters in Windows-1251 (the stand-ins back to their
// bytes), padded with spaces; nothing when the text is longer than 16 characters or holds
// a character that cannot be sent.
std::optional<TextBytes> textToBytes(const QString& text);
// True when a byte of the record's texts carries `c`. U+0000 has none.
bool canSend(QChar c);
// The first character of `text` that cannot be sent, or a null QChar. U+0000 cannot be sent
// but is a null QChar itself: ask canSend() whether a text can go.
QChar firstUnsendable(const QString& text);

}  // namespace config
