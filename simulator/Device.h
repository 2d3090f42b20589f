#pragma once
// The simulated ТИРМА-2: its state (configuration record, clock, counters, event protocol,
// live inputs and voltages) and its answers. No I/O here: the caller hands in a whole
// request frame and the current monotonic time and sends back whatever answer comes out.
// The class is written in four parts: Device.cpp (start-up, supply, line speed, storing),
// DeviceAnswers.cpp (requests and answers), DevicePlant.cpp (scenarios, motor, event
// protocol) and DeviceMeasurement.cpp (flags, noise, channel readings).
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "CalibrationGains.h"
#include "SimClock.h"
#include "link/FrameCodec.h"

namespace sim {

inline constexpr std::size_t kConfigSize = 69;
using ConfigRecord = std::array<std::uint8_t, kConfigSize>;

enum class Scenario {
    Static,  // nothing changes but the clock
    Cycle,   // a scripted round of starts, trips, contact and voltage changes
    Random,  // random changes every few seconds (seeded)
};

struct DeviceOptions {
    std::uint16_t number = 600;
    std::int32_t baud = 14400;       // stored speed: the device listens at it from the start
    Scenario scenario = Scenario::Cycle;
    std::uint32_t seed = 1;
    bool noise = true;               // a little noise on voltages and channel readings
    CivilTime start;                 // clock reading at start-up
    frame::Bytes versionText;        // firmware version, cp1251, up to 16 bytes; empty = built-in
    int referenceVolts = 220;        // voltage applied to every channel for calibration samples
    std::optional<ConfigRecord> config;  // configuration record at power-up; none = built-in
};

// Cycle scenario length; the script repeats with this period.
constexpr std::int64_t kCyclePeriodUs = 36'000'000;

// Power cycle (Device::powerCycle): the device is off, deaf and silent, for kPowerOffUs;
// for kPowerUpWindowUs after it is back it listens at kPowerUpBaud, whatever its stored
// speed, so a program that does not know that speed can set a new one there.
constexpr std::int64_t kPowerOffUs = 500'000;
constexpr std::int64_t kPowerUpWindowUs = 3'000'000;
constexpr std::int32_t kPowerUpBaud = 14400;

// Speed code 0..10 of a speed in baud, or -1 for a speed without one.
int speedCode(std::int32_t baud);

// Event protocol. 40 slots of 11 bytes, written as a ring: each new event goes into the slot
// after the newest one, so once the ring is full it replaces the oldest and the slot order
// wraps round instead of following time. A record: byte 0 bit 0 = the device's own protection
// dropped the relays (trip), bit 1 = self-start; byte 1 = flags as in the status answer
// (inputs 1..4 in use and active, motor, permission contact, voltage normal, voltage
// critical); bytes 2-3 supply voltage, high byte first; byte 4 = count of the event within
// its second (0..15); bytes 5..10 seconds, minutes, hours, day, month, year in packed
// decimal, from the device clock. Motor starts and stops are always recorded; a change of an
// input, the contact or a voltage level only when configuration byte 3 (motor running) or 4
// (motor stopped) has its bit set.
//
// At power-up the protocol holds the device's earlier life (see fillHistory): valid events,
// never-written slots (all zeros), a slot of erased memory (all ones) and a record torn by a
// power loss (month and year zero).
//
// Request 6 asks for a page of 20 slots: page 0 = slots 0..19, page 1 = slots 20..39. The
// answer echoes the page number and carries the 20 records (221 data bytes). Any other page
// number is answered the same way with 20 all-zero records, as from slots that are not there,
// so the program's handling of a page it did not expect can be tried.
//
// Line speed. The device keeps a stored speed (record byte 0 carries its code) and its
// receiver listens at one speed at a time; bytes sent at any other speed are noise to it.
// A speed-set (request 0 with one data byte, a speed code 0..10) is acknowledged at the
// speed it was heard at; then the device stores the new speed and listens there. A probe
// (request 0 without data) is acknowledged. A speed-set with a code above 10 gets no answer.
// The simulator process starts as a device that has been on for a while: at its stored
// speed, no power-up window. powerCycle() switches it off and on again (see kPowerOffUs).
//
// Operating-time record (requests 7 and 8, and status bytes 25..31 from the same counters):
// seconds the motor has run, motor starts (self-starts included), self-starts, and the clock
// reading at which the accounting began. Request 8 sets the counts to zero and the start to
// the device clock, then answers with the record.
class Device {
public:
    static constexpr std::size_t kConfigSize = sim::kConfigSize;
    static constexpr std::size_t kEventSlots = 40;
    static constexpr std::size_t kEventSize = 11;
    using ConfigRecord = sim::ConfigRecord;
    using EventSlot = std::array<std::uint8_t, kEventSize>;

    Device(const DeviceOptions& options, std::int64_t nowUs);

    // The configuration record a device comes with (byte 0: speed code 6, 14400 baud).
    static ConfigRecord builtInConfig();

    // Called with the whole record (byte 0 = the stored speed's code) after every accepted
    // configuration or coefficient write and every speed-set, before the acknowledgement
    // leaves answer(): the device stores, then confirms.
    using ConfigWritten = std::function<void(const ConfigRecord&)>;
    void onConfigWritten(ConfigWritten listener) { configWritten_ = std::move(listener); }

    // A fault of the device's memory: from now on every configuration or coefficient write
    // that carries record byte `byte` (1..68) stores it one higher (modulo 256) than it was
    // sent, and is acknowledged as usual. -1: every write is stored as sent.
    void storeDifferently(int byte) { storeDifferently_ = byte; }

    // Answer to one frame the receiver took in, or nothing when the frame is not a valid
    // request to this device or the device is off. A speed-set is answered at the speed it
    // was heard at; listeningBaud() reports the new one right after, so the caller must take
    // the sending speed before the call.
    std::optional<frame::Bytes> answer(const std::uint8_t* frame, std::size_t size, std::int64_t nowUs);
    std::optional<frame::Bytes> answer(const frame::Bytes& f, std::int64_t nowUs) {
        return answer(f.data(), f.size(), nowUs);
    }
    // The same for a frame sent at `lineBaud`: nothing unless the device hears that speed.
    std::optional<frame::Bytes> answerAt(std::int32_t lineBaud, const frame::Bytes& f, std::int64_t nowUs) {
        if (!hears(lineBaud, nowUs)) return std::nullopt;
        return answer(f.data(), f.size(), nowUs);
    }

    // The speed the receiver is at: the stored speed, kPowerUpBaud in the window after a
    // power-up, 0 while the device is off.
    std::int32_t listeningBaud(std::int64_t nowUs) const;
    // Whether bytes sent at `lineBaud` reach the device as bytes rather than noise.
    bool hears(std::int32_t lineBaud, std::int64_t nowUs) const {
        return lineBaud > 0 && lineBaud == listeningBaud(nowUs);
    }
    // Supply off at `nowUs` and back kPowerOffUs later. Settings, clock, counters and the
    // event protocol are kept; so is the scenario, which the simulator runs on regardless.
    void powerCycle(std::int64_t nowUs);
    bool isOff(std::int64_t nowUs) const { return nowUs < offUntilUs_; }

    // Runs the scenario (inputs, motor, voltage, events, counters) up to `nowUs`. answer()
    // does this itself; an idle caller may call it now and then to spread the work.
    void runUntil(std::int64_t nowUs);

    std::uint16_t number() const { return number_; }
    // The stored speed: where the device listens outside a power-up window.
    std::int32_t baud() const { return baud_; }
    const ConfigRecord& config() const { return config_; }
    const std::array<EventSlot, kEventSlots>& events() const { return events_; }

private:
    enum class Action { Start, Stop, Trip, Recover, RecoverAll, ContactOpen, ContactClose, Volts, SelfStart };
    struct Step {
        std::int64_t atMs;
        Action action;
        int arg;
    };

    // DevicePlant.cpp: the scenarios, the motor and the event protocol.
    void accumulate(std::int64_t atUs);
    void act(Action action, int arg, const CivilTime& when, std::int64_t atUs);
    void setMotor(bool on, std::uint8_t eventByte0, const CivilTime& when);
    void logEvent(std::uint8_t byte0, const CivilTime& when);
    void logChange(std::uint8_t bit, const CivilTime& when);
    void storeSlot(const EventSlot& slot);
    void fillHistory(const CivilTime& start);
    std::uint8_t inputBit(int k) const;
    std::int64_t nextRandomStepUs(std::int64_t fromUs);
    void randomAction(const CivilTime& when, std::int64_t atUs);

    // DeviceMeasurement.cpp: what the channels read.
    std::uint8_t flagsFor(int volts) const;
    int noise(int spread);
    int measured(int channel, int volts);
    frame::Bytes calibrationSample();

    // DeviceAnswers.cpp: the data of the answers and the answer frame.
    frame::Bytes statusData(std::int64_t nowUs);
    frame::Bytes operatingRecord(std::int64_t nowUs);
    frame::Bytes protocolPage(std::uint8_t page) const;
    frame::Bytes reply(std::uint8_t code, const frame::Bytes& data) const;

    // Device.cpp: the stored speed's code into record byte 0, then the record to the listener.
    void store();

    std::uint16_t number_;
    std::int32_t baud_;
    std::int64_t offUntilUs_ = -1;     // off before this time
    std::int64_t windowEndUs_ = -1;    // listening at kPowerUpBaud before this time
    Scenario scenario_;
    bool noise_;
    int referenceVolts_;
    frame::Bytes version_;
    ConfigRecord config_{};
    ConfigWritten configWritten_;
    int storeDifferently_ = -1;
    SimClock clock_;
    std::mt19937 noiseRng_;
    std::mt19937 scenarioRng_;

    // Live state.
    std::uint8_t inputs_ = 0;   // bits 0-3: state of inputs 1..4
    bool motor_ = false;        // output relays K1 and K2
    bool contact_ = true;       // permission contact
    int volts_ = 220;           // supply voltage without noise
    bool selfStartPending_ = false;
    std::int64_t selfStartAtUs_ = -1;

    // Operating-time record.
    std::int64_t operatingUs_ = 0;
    std::int64_t accumulatedToUs_;
    std::uint16_t motorStarts_ = 0;
    std::uint8_t selfStarts_ = 0;
    CivilTime accountingStart_;

    // Event protocol (the ring described above the class); nextSlot_ takes the next event.
    std::array<EventSlot, kEventSlots> events_{};
    std::size_t nextSlot_ = 0;
    std::int64_t lastEventSecond_ = -1;
    std::uint8_t intraSecond_ = 0;

    // Scenario progress.
    std::int64_t cycleBaseUs_;
    std::size_t cycleIndex_ = 0;
    std::int64_t randomNextUs_ = -1;
};

}  // namespace sim
