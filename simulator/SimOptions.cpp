/*
 * Turns the tirma2-sim command line into Options, builds the help text, and converts UTF-8 text to
 * code page 1251 for the version text. parseOptions makes one pass over the arguments. It splits
 * "--name=value" forms and otherwise takes the next argument as the value. Numbers go through
 * parseInt, and fault lists go through parseFault and parseOneFault, which set flags and counters
 * on the Options' Faults. The first bad argument ends parsing with a message that names the
 * option.
 */
#include "SimOptions.h"

#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {

// Only plain digits pass, so signs, spaces, "22.5" and the empty string fail before strtoll. At
// most 18 digits keeps the number below the long long limit. The range lo..hi is inclusive, and
// value is written only on success.
bool parseInt(const std::string& text, long long lo, long long hi, long long& value) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

bool parseOneFault(const std::string& f, Faults& faults) {
    // drop and silent set the same fault. Faults are only ever set here, so naming one twice
    // changes nothing.
    if (f == "drop" || f == "silent") faults.set(FaultKind::Drop);
    else if (f == "corrupt") faults.set(FaultKind::Corrupt);
    else if (f == "split") faults.set(FaultKind::Split);
    else if (f == "garbage") faults.set(FaultKind::Garbage);
    else if (f == "stray") faults.set(FaultKind::Stray);
    else {
        const std::string hangup = "hangup-after=", store = "store-differently=";
        long long k = 0;
        // compare(0, n, prefix) == 0 tests for the prefix. The rest must be a number from 1 up, so
        // "hangup-after=" and "hangup-after=0" both fail.
        if (f.compare(0, hangup.size(), hangup) == 0) {
            if (!parseInt(f.substr(hangup.size()), 1, 1000000000, k)) return false;
            faults.hangupAfter = static_cast<int>(k);
        } else if (f.compare(0, store.size(), store) == 0) {
            // The byte index must lie inside the record past byte 0, that is 1..kConfigSize - 1.
            if (!parseInt(f.substr(store.size()), 1, static_cast<long long>(kConfigSize) - 1, k)) return false;
            faults.storeDifferently = static_cast<int>(k);
        } else {
            return false;
        }
    }
    return true;
}

// One fault or several separated by commas ("corrupt,split,stray").
bool parseFault(const std::string& list, Faults& faults) {
    std::size_t from = 0;
    while (true) {
        const std::size_t comma = list.find(',', from);
        // With npos as the length, substr takes the rest of the string. An empty piece, as in
        // "corrupt,", ",split" or "split,,drop", reaches parseOneFault and fails there.
        if (!parseOneFault(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from), faults))
            return false;
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

}  // namespace

std::string usageText() {
    // The power-off time, power-up speed and window length are built from the constants, so the
    // text stays in step with them.
    return "Usage: tirma2-sim [options]\n"
           "Simulates a TIRMA-2 device on a pseudo-terminal linked as comN in the port-link folder\n"
           "($XDG_RUNTIME_DIR/tirma2/ or /tmp/tirma2-<uid>/).\n"
           "\n"
           "  --com N            port number of the link comN, 1..256 (default 1)\n"
           "  --number D         device number, 0..65535 (default 600)\n"
           "  --baud B           stored speed of the device, where it listens from the start:\n"
           "                     300 600 1200 2400 4800 9600 14400 19200 38400 57600 115200\n"
           "                     (default 14400; with --config, the speed kept in FILE)\n"
           "  --delay MS         answer delay in milliseconds, 0..60000 (default 0)\n"
           "  --line-timing      pace the line at its speed, 10 bits a byte\n"
           "  --scenario NAME    static, cycle or random (default cycle)\n"
           "  --seed S           seed of the random scenario and of the noise (default 1)\n"
           "  --no-noise         report voltages and channel values without noise\n"
           "  --version-text T   firmware version text, at most 16 characters\n"
           "  --config FILE      keep the configuration record in FILE (69 bytes): loaded at start,\n"
           "                     created with the built-in record when missing, saved after every\n"
           "                     configuration or coefficient write and every speed-set. Byte 0\n"
           "                     is the stored speed's code, 0..10 = 300..115200 baud: the device\n"
           "                     starts at that speed unless --baud is given (a byte 0 above 10\n"
           "                     is ignored)\n"
           "  --reference V      volts on every channel during calibration samples, 1..1000\n"
           "                     (default 220)\n"
           "  --fault F[,F...]   drop | silent | corrupt | split | garbage | stray | hangup-after=K |\n"
           "                     store-differently=B (may be given more than once). stray: a lone\n"
           "                     0xAA before the answer. store-differently: every configuration or\n"
           "                     coefficient write stores record byte B (1..68) one higher than it\n"
           "                     was sent (and acknowledges it all the same). Without --fault-rate\n"
           "                     every fault given hits every answer\n"
           "  --fault-rate P     percent of answers hit, 0..100, each by one of the faults given\n"
           "                     (but hangup-after and store-differently), picked at random from\n"
           "                     --seed; a corrupted answer then has a random byte changed\n"
           "  --log-answers FILE write the values of every status answer sent to FILE, a line each,\n"
           "                     flushed per line: \"sent\" or \"corrupt\", then up= u1=..u6= zs=\n"
           "                     time=hh:mm:ss date=dd.mm.yy worked=<s> starts= selfstarts=\n"
           "  --replay FILE      answer from a capture of the program (tirma2 --capture, the line\n"
           "                     monitor): each request gets what followed the same kind of\n"
           "                     request in FILE, in order (the last one again when they are used\n"
           "                     up), at the capture's timing, or with --line-timing paced at the\n"
           "                     line's speed; a kind FILE never answered gets no answer. Any device\n"
           "                     number is answered; the speed is the capture's first unless --baud\n"
           "  --stats            print request/answer counters and turnaround times on exit\n"
           "  --help             this text\n"
           "  --version          the version, then exit\n"
           "\n"
           "A speed-set is acknowledged at the speed it came at; the device then listens at the\n"
           "new speed and keeps it. Requests sent at another speed than the device's are noise\n"
           "to it.\n"
           "Power cycle: SIGUSR1 (kill -USR1 PID) or the line \"power-cycle\" on standard input.\n"
           "The device is then off for " + std::to_string(kPowerOffUs / 1000) +
           " ms (hears nothing, answers nothing), listens at\n" + std::to_string(kPowerUpBaud) +
           " baud for the next " + std::to_string(kPowerUpWindowUs / 1000) +
           " ms, where a speed-set is taken as usual, and after\n"
           "that at its stored speed. The pseudo-terminal stays open throughout.\n";
}

// Later options overwrite earlier ones, except --fault, whose lists add up. On failure the result
// has ok false, an error message, and whatever options were parsed before the bad one.
ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns a copy of r with the error set, so each error path reads "return fail(...)".
    auto fail = [&r](const std::string& message) {
        r.ok = false;
        r.error = message;
        return r;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        const auto eq = name.find('=');
        // Only arguments starting with "--" are split at "=". "-h=x" keeps its whole name and is
        // reported as unknown.
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Without an "=" value, the next argument is taken and i moves past it, so that argument
        // is never read as an option, even when it starts with "--".
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            hasValue = true;
            return true;
        };
        // Flag options refuse an attached value, so "--stats=1" fails.
        auto noValue = [&]() { return !hasValue; };
        long long n = 0;

        if (name == "--help" || name == "-h") {
            if (!noValue()) return fail("option " + name + " takes no value");
            o.help = true;
        } else if (name == "--version") {
            if (!noValue()) return fail("option " + name + " takes no value");
            o.version = true;
        } else if (name == "--line-timing") {
            if (!noValue()) return fail("option " + name + " takes no value");
            o.lineTiming = true;
        } else if (name == "--stats") {
            if (!noValue()) return fail("option " + name + " takes no value");
            o.stats = true;
        } else if (name == "--no-noise") {
            if (!noValue()) return fail("option " + name + " takes no value");
            o.device.noise = false;
        } else if (name == "--com") {
            if (!takeValue() || !parseInt(value, 1, 256, n)) return fail("--com needs a number 1..256");
            o.com = static_cast<int>(n);
        } else if (name == "--number") {
            if (!takeValue() || !parseInt(value, 0, 65535, n)) return fail("--number needs a number 0..65535");
            o.device.number = static_cast<std::uint16_t>(n);
        } else if (name == "--baud") {
            bool known = false;
            // The 1000000 bound only keeps the number sane. The speed must also equal one of
            // frame::kSpeeds, so "14401" and "0" fail.
            if (takeValue() && parseInt(value, 0, 1000000, n))
                for (std::int32_t s : frame::kSpeeds) known = known || s == n;
            if (!known) return fail("--baud needs one of 300 600 1200 2400 4800 9600 14400 19200 38400 57600 115200");
            o.device.baud = static_cast<std::int32_t>(n);
            // baudGiven lets this speed win over the one stored in a --config file when the file
            // is loaded.
            o.baudGiven = true;
        } else if (name == "--delay") {
            if (!takeValue() || !parseInt(value, 0, 60000, n)) return fail("--delay needs milliseconds 0..60000");
            o.delayMs = static_cast<int>(n);
        } else if (name == "--scenario") {
            if (!takeValue()) return fail("--scenario needs static, cycle or random");
            if (value == "static") o.device.scenario = Scenario::Static;
            else if (value == "cycle") o.device.scenario = Scenario::Cycle;
            else if (value == "random") o.device.scenario = Scenario::Random;
            else return fail("--scenario needs static, cycle or random, not '" + value + "'");
        } else if (name == "--seed") {
            // Covers the full 32-bit unsigned range; the largest value has 10 digits, well within
            // parseInt's limit.
            if (!takeValue() || !parseInt(value, 0, 4294967295LL, n)) return fail("--seed needs a number 0..4294967295");
            o.device.seed = static_cast<std::uint32_t>(n);
        } else if (name == "--version-text") {
            frame::Bytes text;
            // The limit counts code-page bytes, one per character, so 16 Cyrillic letters fit even
            // though their UTF-8 takes 32 bytes.
            if (!takeValue() || !utf8ToCp1251(value, text) || text.size() > 16)
                return fail("--version-text needs at most 16 characters of code page 1251");
            o.device.versionText = text;
            // Shorter text is padded with zero bytes to exactly 16.
            o.device.versionText.resize(16, 0);
        } else if (name == "--replay") {
            if (!takeValue() || value.empty()) return fail("--replay needs a capture file");
            o.replayPath = value;
        } else if (name == "--config") {
            if (!takeValue() || value.empty()) return fail("--config needs a file name");
            o.configPath = value;
        } else if (name == "--reference") {
            if (!takeValue()) return fail("--reference needs volts 1.." + std::to_string(kMaxReferenceVolts));
            // Empty input and a bad number get separate messages; only the second quotes the
            // value.
            if (!parseInt(value, 1, kMaxReferenceVolts, n))
                return fail("--reference needs volts 1.." + std::to_string(kMaxReferenceVolts) + ", not '" + value + "'");
            o.device.referenceVolts = static_cast<int>(n);
        } else if (name == "--fault") {
            // Each --fault adds to o.faults, and nothing here clears faults given earlier.
            if (!takeValue() || !parseFault(value, o.faults))
                return fail("--fault needs drop, silent, corrupt, split, garbage, stray, hangup-after=K or "
                            "store-differently=B (1..68), or several separated by commas");
        } else if (name == "--fault-rate") {
            if (!takeValue() || !parseInt(value, 0, 100, n)) return fail("--fault-rate needs a percentage 0..100");
            o.faults.ratePercent = static_cast<int>(n);
        } else if (name == "--log-answers") {
            if (!takeValue() || value.empty()) return fail("--log-answers needs a file name");
            o.answerLogPath = value;
        } else {
            // Any argument that matches no option, a bare value such as "1" included, is quoted in
            // full.
            return fail("unknown option '" + args[i] + "' (see --help)");
        }
    }
    r.ok = true;
    return r;
}

// Decodes UTF-8 sequences of one to three bytes. A four-byte lead byte or a stray continuation
// byte fails the lead-byte tests. out is cleared first and keeps partial output when the
// conversion fails.
bool utf8ToCp1251(const std::string& utf8, frame::Bytes& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t len = 0;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else {
            return false;
        }
        // A sequence cut off by the end of the string fails instead of reading past it.
        if (i + len > utf8.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Example: "Т" is D0 A2. cp starts at 0x10, then 0x10 << 6 | 0x22 = 0x422, which below
            // maps to 0x422 - 0x410 + 0xC0 = 0xD2.
            cp = cp << 6 | (cc & 0x3F);
        }
        i += len;
        if (cp < 0x80) out.push_back(static_cast<std::uint8_t>(cp));
        else if (cp >= 0x410 && cp <= 0x44F) out.push_back(static_cast<std::uint8_t>(cp - 0x410 + 0xC0));
        else if (cp == 0x401) out.push_back(0xA8);   // Ё
        else if (cp == 0x451) out.push_back(0xB8);   // ё
        else if (cp == 0x2116) out.push_back(0xB9);  // №
        else return false;
    }
    return true;
}

}  // namespace sim
