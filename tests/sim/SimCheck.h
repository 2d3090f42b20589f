#pragma once
// What the simulator's test programs share: the check macros, which count failures and go
// on, the end of a program that reports them, and helpers to ask a device, build requests
// and keep files in a folder of their own. Plain C++; each program includes it once and says
// `using namespace simcheck;`.
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Device.h"
#include "link/FrameCodec.h"

namespace simcheck {

using Bytes = frame::Bytes;

inline int gFailures = 0;

#define CHECK(cond)                                                                 \
    do {                                                                            \
        if (!(cond)) {                                                              \
            ++::simcheck::gFailures;                                                \
            std::fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
        }                                                                           \
    } while (0)

#define CHECK_EQ(a, b)                                                                       \
    do {                                                                                     \
        const long long va_ = static_cast<long long>(a), vb_ = static_cast<long long>(b);   \
        if (va_ != vb_) {                                                                    \
            ++::simcheck::gFailures;                                                         \
            std::fprintf(stderr, "%s:%d: %s == %s failed: %lld != %lld\n", __FILE__, __LINE__, #a, #b, \
                         va_, vb_);                                                          \
        }                                                                                    \
    } while (0)

inline std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

inline constexpr std::int64_t kT0 = 1'000'000'000;  // arbitrary monotonic start, µs
inline constexpr std::int64_t kSec = 1'000'000;

inline sim::DeviceOptions quietOptions(sim::Scenario scenario = sim::Scenario::Static) {
    sim::DeviceOptions o;
    o.scenario = scenario;
    o.noise = false;
    o.start = sim::CivilTime{2026, 2, 1, 9, 5, 7};
    return o;
}

// Data bytes of an answer, after checking its frame: start byte, mark 0x01, device number,
// expected code, length, checksum.
inline Bytes dataOf(const std::optional<Bytes>& answer, std::uint16_t device, std::uint8_t code) {
    if (!answer) {
        ++gFailures;
        std::fprintf(stderr, "expected an answer with code %u, got none\n", code);
        return {};
    }
    const Bytes& f = *answer;
    CHECK(frame::isWholeFrame(f.data(), f.size()));
    CHECK_EQ(f[1], 0x01);
    CHECK_EQ(frame::deviceOf(f.data()), device);
    CHECK_EQ(f[4], code);
    return Bytes(f.begin() + 6, f.end() - 2);
}

inline Bytes ask(sim::Device& d, std::uint8_t code, const Bytes& data, std::int64_t now) {
    return dataOf(d.answer(frame::buildFrame(d.number(), code, data), now), d.number(), code);
}

inline Bytes status(sim::Device& d, std::int64_t now) { return ask(d, 1, {0}, now); }

inline std::uint32_t be32(const Bytes& b, std::size_t at) { return frame::be32(&b[at]); }
inline std::uint16_t be16(const Bytes& b, std::size_t at) { return frame::be16(&b[at]); }

inline Bytes speedSet(int code) { return frame::buildFrame(600, 0, {static_cast<std::uint8_t>(code)}); }
inline const Bytes kProbe = frame::buildFrame(600, 0, {});

// Whether the device acknowledges `request` sent at `lineBaud` (response code 0, no data).
inline bool acked(sim::Device& d, std::int32_t lineBaud, const Bytes& request, std::int64_t now) {
    const std::optional<Bytes> a = d.answerAt(lineBaud, request, now);
    if (a && *a != frame::buildFrame(600, 0, {}, 0x01)) {
        ++gFailures;
        std::fprintf(stderr, "not an acknowledgement: %s\n", hex(*a).c_str());
    }
    return a.has_value();
}

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sim_test.XXXXXX";
        if (mkdtemp(pattern.data())) path_ = pattern;
        else std::fprintf(stderr, "cannot create a temporary folder: %s\n", std::strerror(errno));
    }
    ~TempFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string path_;
};

inline Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes recordBytes(const sim::ConfigRecord& r) { return Bytes(r.begin(), r.end()); }

// A record without its byte 0, which is the sub-command in a write and the speed in an answer.
inline Bytes afterByte0(const Bytes& record) { return record.empty() ? record : Bytes(record.begin() + 1, record.end()); }

// A record with `code` in byte 0, as the device keeps it with its stored speed's code.
inline Bytes withByte0(Bytes record, std::uint8_t code) {
    if (!record.empty()) record[0] = code;
    return record;
}

// A record unlike the built-in one: every byte changed, inputs 1 and 4 in use (types ТРЗ and
// ГАО), the contact not in use. Byte 0, the sub-command of the write, is 0.
inline Bytes otherRecord() {
    Bytes w(69);
    for (std::size_t i = 1; i < 69; ++i) w[i] = static_cast<std::uint8_t>(i * 7 + 3);
    w[5] = 0x09;
    w[32] = 0x83;
    return w;
}

// The end of a test program: the number of failed checks on stderr, and the exit code.
inline int finish(const char* program) {
    if (gFailures) {
        std::fprintf(stderr, "%d check(s) failed\n", gFailures);
        return 1;
    }
    std::printf("%s: all checks passed\n", program);
    return 0;
}

}  // namespace simcheck
