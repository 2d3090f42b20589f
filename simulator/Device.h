#pragma once
// The simulated ТИРМА-2: its state (configuration record, clock, counters, event protocol,
// live inputs and voltages) and its answers. No I/O here: the caller hands in a whole
// request frame and the current monotonic time and sends back whatever answer comes out.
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
    std::int32_t baud = 14400;       // speed the device listens at after power-up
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

    // The configuration record a device comes with (byte 0 is 0).
    static ConfigRecord builtInConfig();

    // Called with the whole record after every accepted configuration or coefficient write,
    // before the acknowledgement leaves answer(): the device stores, then confirms.
    using ConfigWritten = std::function<void(const ConfigRecord&)>;
    void onConfigWritten(ConfigWritten listener) { configWritten_ = std::move(listener); }

    // Answer to one received frame, or nothing when the frame is not a valid request to
    // this device. A speed-set is answered at the old speed; baud() reports the new one
    // right after, so the caller must take the sending speed before the call.
    std::optional<frame::Bytes> answer(const std::uint8_t* frame, std::size_t size, std::int64_t nowUs);
    std::optional<frame::Bytes> answer(const frame::Bytes& f, std::int64_t nowUs) {
        return answer(f.data(), f.size(), nowUs);
    }

    // Runs the scenario (inputs, motor, voltage, events, counters) up to `nowUs`. answer()
    // does this itself; an idle caller may call it now and then to spread the work.
    void runUntil(std::int64_t nowUs);

    std::uint16_t number() const { return number_; }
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

    std::uint8_t flagsFor(int volts) const;
    int noise(int spread);
    int measured(int channel, int volts);

    frame::Bytes statusData(std::int64_t nowUs);
    frame::Bytes calibrationSample();
    frame::Bytes operatingRecord(std::int64_t nowUs);
    frame::Bytes protocolPage(std::uint8_t page) const;
    frame::Bytes reply(std::uint8_t code, const frame::Bytes& data) const;

    std::uint16_t number_;
    std::int32_t baud_;
    Scenario scenario_;
    bool noise_;
    int referenceVolts_;
    frame::Bytes version_;
    ConfigRecord config_{};
    ConfigWritten configWritten_;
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
