// The file that keeps a simulated device's configuration record between runs (--config):
// the speed it powers up at, written and read back, refused when it cannot hold a record.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "Device.h"

#include "SimCheck.h"

using namespace simcheck;

namespace {

// Which speed a device listens at after power-up with --config: byte 0 of the file, unless
// --baud is given or byte 0 is no speed code.
void testStoredSpeedRule() {
    struct Case {
        std::uint8_t byte0;
        std::int32_t commandLine;
        bool given;
        std::int32_t expected;
    };
    const Case cases[] = {
        {5, 14400, false, 9600},   {0, 14400, false, 300},   {10, 14400, false, 115200},
        {6, 300, false, 14400},    {11, 14400, false, 14400}, {255, 2400, false, 2400},
        {5, 14400, true, 14400},   {10, 300, true, 300},      {200, 57600, true, 57600},
    };
    for (const Case& c : cases) {
        sim::ConfigRecord r = sim::Device::builtInConfig();
        r[0] = c.byte0;
        const std::int32_t got = sim::powerUpSpeed(r, c.commandLine, c.given);
        if (got != c.expected) {
            ++gFailures;
            std::fprintf(stderr, "byte 0 = %u, --baud %d%s: %d baud, expected %d\n", c.byte0, c.commandLine,
                         c.given ? " given" : "", got, c.expected);
        }
    }
}

// A device that keeps its record in a file the way tirma2-sim does with --config: loaded or
// created at power-up, saved on every write. `baud` as given by --baud, or the default.
struct FiledDevice {
    std::string error;
    sim::ConfigLoad load = sim::ConfigLoad::Failed;
    std::optional<sim::Device> device;

    explicit FiledDevice(const std::string& path, std::optional<std::int32_t> baud = std::nullopt) {
        sim::DeviceOptions o = quietOptions();
        if (baud) o.baud = *baud;
        load = sim::loadDeviceConfig(path, baud.has_value(), o, error);
        if (load == sim::ConfigLoad::Failed) return;
        device.emplace(o, kT0);
        device->onConfigWritten([path](const sim::ConfigRecord& r) {
            std::string e;
            CHECK(sim::saveConfig(path, r, e));
        });
    }
};

void testConfigFileRoundTrip() {
    TempFolder dir;
    const std::string path = dir / "device.cfg";
    const Bytes builtIn = recordBytes(sim::Device::builtInConfig());

    // No file yet: the device starts from the built-in record and the file is made with it.
    {
        FiledDevice first(path);
        CHECK(first.load == sim::ConfigLoad::Created);
        CHECK(readFile(path) == builtIn);
        if (!first.device) return;
        sim::Device& d = *first.device;
        CHECK(afterByte0(ask(d, 2, {}, kT0)) == afterByte0(builtIn));

        // A configuration write is in the file by the time it is acknowledged, with the
        // stored speed's code in byte 0 ...
        const Bytes w = otherRecord();
        CHECK(ask(d, 3, w, kT0) == Bytes{0});
        CHECK(readFile(path) == withByte0(w, 6));
        // ... and so are coefficients, over the record written before.
        Bytes cal(15);
        cal[0] = 1;
        for (std::size_t i = 1; i < 15; ++i) cal[i] = static_cast<std::uint8_t>(0xF0 + i);
        CHECK(ask(d, 3, cal, kT0) == Bytes{1});
        Bytes expected = withByte0(w, 6);
        std::copy(cal.begin() + 1, cal.end(), expected.begin() + 18);
        CHECK(readFile(path) == expected);
        // Reading changes nothing in the file; no temporary file is left beside it.
        ask(d, 2, {}, kT0);
        CHECK(readFile(path) == expected);
        CHECK(dir.names() == std::vector<std::string>{"device.cfg"});
    }

    // The next power-up answers with what was written, at its own speed.
    {
        FiledDevice second(path);
        CHECK(second.load == sim::ConfigLoad::Loaded);
        if (!second.device) return;
        sim::Device& d = *second.device;
        Bytes expected = otherRecord();
        for (std::size_t i = 1; i < 15; ++i) expected[17 + i] = static_cast<std::uint8_t>(0xF0 + i);
        const Bytes rec = ask(d, 2, {}, kT0);
        CHECK_EQ(rec.size(), 69);
        CHECK_EQ(rec[0], 6);  // 14400
        CHECK(afterByte0(rec) == afterByte0(expected));
        const Bytes s = status(d, kT0);
        CHECK_EQ(s[32], 0x09);
        CHECK_EQ(s[33], 0x83);
    }

    // A file that holds a record read from a device loads all the same, and the device
    // listens at the speed named in its byte 0.
    Bytes dumped = otherRecord();
    dumped[0] = 10;
    writeFile(path, dumped);
    FiledDevice third(path);
    CHECK(third.load == sim::ConfigLoad::Loaded);
    if (third.device) {
        CHECK(ask(*third.device, 2, {}, kT0) == dumped);
        CHECK_EQ(third.device->listeningBaud(kT0), 115200);
    }
}

// The speed set over the line is in the file by the time it is acknowledged, and the next
// power-up listens there. --baud wins over the file for its run; the device's next store then
// keeps that speed.
void testStoredSpeedSurvivesRestart() {
    TempFolder dir;
    const std::string path = dir / "device.cfg";
    const Bytes builtIn = recordBytes(sim::Device::builtInConfig());
    {
        FiledDevice first(path);
        CHECK(first.load == sim::ConfigLoad::Created);
        CHECK(readFile(path) == withByte0(builtIn, 6));
        if (!first.device) return;
        CHECK(acked(*first.device, 14400, speedSet(5), kT0));
        CHECK(readFile(path) == withByte0(builtIn, 5));
    }
    {
        FiledDevice second(path);
        if (!second.device) return;
        sim::Device& d = *second.device;
        CHECK_EQ(d.listeningBaud(kT0), 9600);
        CHECK(acked(d, 9600, kProbe, kT0));
        CHECK(!acked(d, 14400, kProbe, kT0));
        CHECK(d.answerAt(9600, frame::buildFrame(600, 2, {}), kT0) == frame::buildFrame(600, 2, withByte0(builtIn, 5), 0x01));
        // Back to the stored speed after a power cycle too.
        d.powerCycle(kT0);
        CHECK(acked(d, 9600, kProbe, kT0 + 3500 * 1000));
    }
    {
        FiledDevice third(path, 14400);
        if (!third.device) return;
        sim::Device& d = *third.device;
        CHECK_EQ(d.listeningBaud(kT0), 14400);
        CHECK_EQ(readFile(path)[0], 5);  // starting changes nothing in the file
        CHECK(acked(d, 14400, kProbe, kT0));
        CHECK(ask(d, 3, otherRecord(), kT0) == Bytes{0});
        CHECK(readFile(path) == withByte0(otherRecord(), 6));
    }
    FiledDevice fourth(path);
    if (fourth.device) CHECK_EQ(fourth.device->listeningBaud(kT0), 14400);

    // A new file made with --baud names that speed.
    const std::string other = dir / "other.cfg";
    FiledDevice made(other, 2400);
    CHECK(made.load == sim::ConfigLoad::Created);
    CHECK(readFile(other) == withByte0(builtIn, 3));
}

// Files that cannot hold a record are refused, named in the error, and left as they are.
void testConfigFileRefused() {
    TempFolder dir;
    struct Case {
        const char* name;
        std::optional<Bytes> contents;  // none: a folder of that name
    };
    const Case cases[] = {
        {"empty.cfg", Bytes{}},
        {"short.cfg", Bytes(68, 1)},
        {"long.cfg", Bytes(70, 1)},
        {"huge.cfg", Bytes(4096, 1)},
        {"folder.cfg", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        if (c.contents) writeFile(path, *c.contents);
        else std::filesystem::create_directory(path);
        sim::ConfigRecord record{};
        std::string error;
        const sim::ConfigLoad load = sim::loadOrCreateConfig(path, sim::Device::builtInConfig(), record, error);
        const bool unchanged = c.contents ? readFile(path) == *c.contents : std::filesystem::is_directory(path);
        if (load != sim::ConfigLoad::Failed || error.find(path) == std::string::npos || !unchanged) {
            ++gFailures;
            std::fprintf(stderr, "config file '%s' not refused as expected: %s\n", c.name, error.c_str());
        }
    }
    // A wrong size says which size.
    sim::ConfigRecord record{};
    std::string error;
    sim::loadOrCreateConfig(dir / "short.cfg", sim::Device::builtInConfig(), record, error);
    CHECK(error.find("68") != std::string::npos);

    // A file in a folder that does not exist cannot be made.
    error.clear();
    CHECK(sim::loadOrCreateConfig(dir / "missing/device.cfg", sim::Device::builtInConfig(), record, error) ==
          sim::ConfigLoad::Failed);
    CHECK(error.find(dir / "missing/device.cfg") != std::string::npos);
}

}  // namespace

int main() {
    testStoredSpeedRule();
    testConfigFileRoundTrip();
    testConfigFileRefused();
    testStoredSpeedSurvivesRestart();
    return finish("sim_configfile_test");
}
