/*
 * Translates between the 69-byte configuration record and ConfigRecord, and between the record's
 * 16-byte Windows-1251 texts and QString. decode() spreads the shared flag bytes over the inputs
 * and named switches and scales delays up, and encode() gathers them back bit by bit. The
 * file-local helpers hold the bit masks, the delay unit and the character mapping that both
 * directions use, so a change to a position or bit made here holds for both.
 */
#include "ConfigRecord.h"

namespace config {

namespace {

// Byte positions of the record.
constexpr int kFlags = 2, kLogOn = 3, kLogOff = 4, kInUse = 5;
constexpr int kInputDelays = 6, kMotorDelay = 10, kPermissionDelay = 11, kNormalDelay = 12, kCriticalDelay = 13;
constexpr int kCoefficients = 18, kInputTypes = 32, kEquipmentType = 33, kInstallation = 49, kBusProtocol = 65;

// Bits shared by several bytes: the enable contact in bytes 2, 3, 4 and 5, the two voltage
// checks in bytes 3 and 4.
constexpr std::uint8_t kMotorBit = 0x10, kContactBit = 0x20, kIndependentBit = 0x40, kSelfStartBit = 0x80;
// 0x40 stands for independent control in the flags byte but for the normal-voltage check in bytes
// 3 and 4; the byte decides which.
constexpr std::uint8_t kNormalBit = 0x40, kCriticalBit = 0x80;

// A delay byte of 12 decodes as 240 ms; 5100 ms is the largest a byte holds.
constexpr int kDelayUnitMs = 20;

// Windows-1251 from 0x80 to 0xFF. 0x98 has no character: it holds the stand-in that shows it.
constexpr char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0: А..я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// Stand-ins of the bytes that have no printable character.
constexpr char16_t kControlPictures = 0x2400;  // U+2400..U+241F for 0x00..0x1F
constexpr char16_t kDeletePicture = 0x2421;    // 0x7F

QChar charOfByte(std::uint8_t b) {
    // 0x0A shows as U+240A; 0x20..0x7E stand for themselves, and the upper half is looked up at b
    // − 0x80.
    if (b < 0x20) return QChar(char16_t(kControlPictures + b));
    if (b == 0x7F) return QChar(kDeletePicture);
    if (b < 0x80) return QChar(char16_t(b));
    return QChar(kUpperHalf[b - 0x80]);
}

// The byte that carries `c`, or nothing when no byte does.
std::optional<std::uint8_t> byteOfChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x20 && u < 0x7F) return std::uint8_t(u);
    if (u >= kControlPictures && u < kControlPictures + 0x20) return std::uint8_t(u - kControlPictures);
    if (u == kDeletePicture) return std::uint8_t(0x7F);
    // Up to 128 comparisons per character; the index found is the byte less 0x80.
    for (int k = 0; k < 128; ++k) {
        if (kUpperHalf[k] == u) return std::uint8_t(0x80 + k);
    }
    return std::nullopt;
}

bool bit(std::uint8_t byte, std::uint8_t mask) { return (byte & mask) != 0; }
std::uint8_t mask(bool on, std::uint8_t value) { return on ? value : 0; }
// Input 0..3 gives bit 0x01..0x08, the low nibble of the flag, log and in-use bytes.
std::uint8_t inputBit(int input) { return std::uint8_t(1u << input); }

// Low byte of a number: the record carries every number modulo 256.
std::uint8_t low(int value) { return static_cast<std::uint8_t>(value); }
// Truncates, then wraps: 250 ms gives 12 (read back as 240), and 5200 ms gives 260, sent as 4.
std::uint8_t delayByte(int ms) { return low(ms / kDelayUnitMs); }

TextBytes textAt(const std::uint8_t* data) {
    TextBytes t;
    // Reads kTextSize bytes from `data` with no bound check: the caller points inside a whole
    // record.
    for (int k = 0; k < kTextSize; ++k) t[k] = data[k];
    return t;
}

}  // namespace

// `d` must point to at least kRecordSize bytes; nothing is checked.
ConfigRecord ConfigRecord::decode(const std::uint8_t* d) {
    ConfigRecord r;
    r.speedCode = d[0];
    r.limitVoltage = d[1];

    const std::uint8_t flags = d[kFlags], on = d[kLogOn], off = d[kLogOff], inUse = d[kInUse];
    for (int n = 0; n < 4; ++n) {
        InputSettings& in = r.inputs[n];
        // Two bits per input, input n at bits 2n..2n+1: 0x1B gives codes 3, 2, 1, 0 for inputs
        // 1..4.
        const int code = (d[kInputTypes] >> (2 * n)) & 0x03;
        // An input not in use reads as kNone whatever its type bits say, so encode() later writes
        // those bits as 0.
        in.type = bit(inUse, inputBit(n)) ? 1 + code : kNone;
        in.delayMs = d[kInputDelays + n] * kDelayUnitMs;
        in.inverted = bit(flags, inputBit(n));
        in.logOn = bit(on, inputBit(n));
        in.logOff = bit(off, inputBit(n));
    }
    r.motorInverted = bit(flags, kMotorBit);
    r.permissionInverted = bit(flags, kContactBit);
    r.independentControl = bit(flags, kIndependentBit);
    r.selfStart = bit(flags, kSelfStartBit);
    r.permissionInUse = bit(inUse, kContactBit);
    r.permissionLogOn = bit(on, kContactBit);
    r.permissionLogOff = bit(off, kContactBit);
    r.normalLogOn = bit(on, kNormalBit);
    r.normalLogOff = bit(off, kNormalBit);
    r.criticalLogOn = bit(on, kCriticalBit);
    r.criticalLogOff = bit(off, kCriticalBit);

    r.motorDelayMs = d[kMotorDelay] * kDelayUnitMs;
    r.permissionDelayMs = d[kPermissionDelay] * kDelayUnitMs;
    r.normalDelayMs = d[kNormalDelay] * kDelayUnitMs;
    r.criticalDelayMs = d[kCriticalDelay] * kDelayUnitMs;
    r.normalVoltage = d[14];
    r.criticalVoltage = d[15];
    r.selfStartDelayS = d[16];
    r.selfStartPermissionS = d[17];

    for (int k = 0; k < 7; ++k) {
        const std::uint8_t* c = d + kCoefficients + 2 * k;
        // High byte first: bytes 0x01 0xCE give 462.
        r.coefficients[k] = static_cast<std::uint16_t>(c[0] << 8 | c[1]);
    }
    r.equipmentType = textAt(d + kEquipmentType);
    r.installation = textAt(d + kInstallation);
    r.busProtocol = d[kBusProtocol];
    r.address = d[66];
    r.silenceMs = d[67];
    r.endMs = d[68];
    return r;
}

RecordBytes ConfigRecord::encode() const {
    RecordBytes d{};  // byte 0, the write sub-command, stays 0
    d[1] = low(limitVoltage);

    std::uint8_t flags = 0, on = 0, off = 0, inUse = 0, types = 0;
    for (int n = 0; n < 4; ++n) {
        const InputSettings& in = inputs[n];
        flags |= mask(in.inverted, inputBit(n));
        on |= mask(in.logOn, inputBit(n));
        off |= mask(in.logOff, inputBit(n));
        // Only an input in use sets its in-use bit and type bits; kStop1..kTrz become codes 0..3,
        // so kGao at input 3 (n = 2) adds 2 << 4 = 0x20.
        if (in.type != kNone) {
            inUse |= inputBit(n);
            types |= std::uint8_t(((in.type - 1) & 0x03) << (2 * n));
        }
        d[kInputDelays + n] = delayByte(in.delayMs);
    }
    // The enable contact shares bit 0x20 across the flags, both log bytes and the in-use byte, at
    // the same place as in decode().
    flags |= mask(motorInverted, kMotorBit) | mask(permissionInverted, kContactBit) |
             mask(independentControl, kIndependentBit) | mask(selfStart, kSelfStartBit);
    on |= mask(permissionLogOn, kContactBit) | mask(normalLogOn, kNormalBit) | mask(criticalLogOn, kCriticalBit);
    off |= mask(permissionLogOff, kContactBit) | mask(normalLogOff, kNormalBit) | mask(criticalLogOff, kCriticalBit);
    inUse |= mask(permissionInUse, kContactBit);
    d[kFlags] = flags;
    d[kLogOn] = on;
    d[kLogOff] = off;
    d[kInUse] = inUse;
    d[kInputTypes] = types;

    d[kMotorDelay] = delayByte(motorDelayMs);
    d[kPermissionDelay] = delayByte(permissionDelayMs);
    d[kNormalDelay] = delayByte(normalDelayMs);
    d[kCriticalDelay] = delayByte(criticalDelayMs);
    d[14] = low(normalVoltage);
    d[15] = low(criticalVoltage);
    d[16] = low(selfStartDelayS);
    d[17] = low(selfStartPermissionS);

    for (int k = 0; k < 7; ++k) {
        // Split into high and low bytes, the order decode() reads back.
        d[kCoefficients + 2 * k] = std::uint8_t(coefficients[k] / 256);
        d[kCoefficients + 2 * k + 1] = std::uint8_t(coefficients[k] % 256);
    }
    // The texts go as their raw bytes; textToBytes() is where a text is checked.
    for (int k = 0; k < kTextSize; ++k) {
        d[kEquipmentType + k] = equipmentType[k];
        d[kInstallation + k] = installation[k];
    }
    d[kBusProtocol] = low(busProtocol);
    d[66] = low(address);
    d[67] = low(silenceMs);
    d[68] = low(endMs);
    return d;
}

QString textFromBytes(const TextBytes& bytes) {
    QString text;
    text.reserve(kTextSize);
    // Always 16 characters, padding spaces included, so an unchanged text re-encodes to the same
    // bytes.
    for (std::uint8_t b : bytes) text.append(charOfByte(b));
    return text;
}

std::optional<TextBytes> textToBytes(const QString& text) {
    // An empty text gives 16 spaces; a text longer than 16 characters, or one holding any
    // unsendable character, fails as a whole with no partial result.
    if (text.size() > kTextSize) return std::nullopt;
    TextBytes bytes;
    bytes.fill(' ');
    for (int k = 0; k < text.size(); ++k) {
        const std::optional<std::uint8_t> b = byteOfChar(text[k]);
        if (!b) return std::nullopt;
        bytes[k] = *b;
    }
    return bytes;
}

bool canSend(QChar c) { return byteOfChar(c).has_value(); }

QChar firstUnsendable(const QString& text) {
    for (QChar c : text) {
        if (!byteOfChar(c)) return c;
    }
    return QChar();
}

}  // namespace config
