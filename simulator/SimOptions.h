#pragma once
// Command line of tirma2-sim.
#include <string>
#include <vector>

#include "Device.h"
#include "FaultPlan.h"

namespace sim {

struct Options {
    int com = 1;
    DeviceOptions device;
    bool baudGiven = false;  // --baud was on the command line: it wins over the stored speed
    std::string configPath;  // --config: file that keeps the configuration record; empty = none
    int delayMs = 0;
    bool lineTiming = false;
    Faults faults;
    std::string answerLogPath;  // --log-answers: file of the status answers sent; empty = none
    std::string replayPath;     // --replay: a capture that answers in place of the device model
    bool stats = false;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    bool ok = false;
    Options options;
    std::string error;  // what was wrong, for stderr, when !ok
};

// args excludes the program name. Accepts "--opt value" and "--opt=value".
ParseResult parseOptions(const std::vector<std::string>& args);

std::string usageText();

// UTF-8 to code page 1251 (ASCII, Cyrillic, Ё/ё, №); false for a character outside it.
bool utf8ToCp1251(const std::string& utf8, frame::Bytes& out);

}  // namespace sim
