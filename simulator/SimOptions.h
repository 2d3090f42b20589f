#pragma once
// Command line of tirma2-sim.
#include <string>
#include <vector>

#include "Device.h"

namespace sim {

struct Faults {
    bool drop = false;      // read requests but never answer ("drop" and "silent")
    bool corrupt = false;   // answers carry a wrong checksum
    bool split = false;     // an answer goes out in several writes a few ms apart
    bool garbage = false;   // junk bytes (never 0xAA) before every answer
    int hangupAfter = -1;   // close the line and end after this many answers; -1 = never
};

struct Options {
    int com = 1;
    DeviceOptions device;
    bool baudGiven = false;  // --baud was on the command line: it wins over the stored speed
    std::string configPath;  // --config: file that keeps the configuration record; empty = none
    int delayMs = 0;
    bool lineTiming = false;
    Faults faults;
    bool stats = false;
    bool help = false;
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
