// Request assembly out of the byte stream read from the line: frames whole, in pieces,
// after garbage and false starts, and the stale time that gives up a broken frame.
#include <cstdio>
#include <vector>

#include "RequestAssembler.h"

#include "SimCheck.h"

using namespace simcheck;

namespace {

void testAssembler() {
    const Bytes a = frame::buildFrame(600, 1, {0});
    const Bytes b = frame::buildFrame(600, 15, {});
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes falseStart = {0xAA, 0x01, 0x02, 0x58, 0x00, 0x03};  // announces 3 bytes, bad sum follows
    Bytes broken = a;
    broken[6] ^= 0xFF;
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<std::size_t> cuts;  // chunk boundaries
        std::vector<Bytes> expect;
    };
    const Case cases[] = {
        {"whole", a, {}, {a}},
        {"byte by byte", a, {1, 2, 3, 4, 5, 6, 7, 8}, {a}},
        {"header split", a, {3, 6}, {a}},
        {"garbage first", cat({{0x00, 0x55, 0xFF, 0x13}, a}), {2}, {a}},
        {"two in one read", cat({a, b}), {}, {a, b}},
        {"false start before a frame", cat({falseStart, b}), {4}, {b}},
        {"bad checksum then a frame", cat({broken, a}), {5}, {a}},
        {"0xAA inside garbage", cat({{0xAA, 0xAA, 0x00}, a, {0x17}, b}), {1, 9}, {a, b}},
    };
    for (const Case& c : cases) {
        sim::RequestAssembler asmb;
        std::vector<sim::Request> got;
        std::size_t from = 0;
        std::vector<std::size_t> cuts = c.cuts;
        cuts.push_back(c.stream.size());
        std::int64_t t = kT0;
        for (std::size_t cut : cuts) {
            if (cut > from) asmb.feed(c.stream.data() + from, cut - from, t, got);
            from = cut;
            t += 1000;
        }
        bool same = got.size() == c.expect.size();
        for (std::size_t i = 0; same && i < got.size(); ++i) same = got[i].frame == c.expect[i];
        if (!same) {
            ++gFailures;
            std::fprintf(stderr, "assembler case '%s': got %zu frames\n", c.name, got.size());
        }
    }

    // The start time is that of the read holding the start byte.
    {
        sim::RequestAssembler asmb;
        std::vector<sim::Request> got;
        asmb.feed(a.data(), 2, kT0 + 5, got);
        asmb.feed(a.data() + 2, a.size() - 2, kT0 + 900, got);
        CHECK(got.size() == 1 && got[0].firstByteUs == kT0 + 5);
    }

    // A false start announcing a long frame holds the next request back until the line has
    // been quiet for the stale time.
    {
        sim::RequestAssembler asmb(100000);
        std::vector<sim::Request> got;
        const Bytes longStart = {0xAA, 0x01, 0x02, 0x58, 0x03, 0x45};
        asmb.feed(longStart.data(), longStart.size(), kT0, got);
        asmb.feed(b.data(), b.size(), kT0 + 1000, got);
        CHECK(got.empty());
        asmb.expire(kT0 + 50000, got);
        CHECK(got.empty());
        CHECK_EQ(asmb.staleDeadlineUs(), kT0 + 101000);
        asmb.expire(kT0 + 101000, got);
        CHECK(got.size() == 1 && got[0].frame == b);
        CHECK_EQ(asmb.staleDeadlineUs(), -1);
    }
}

}  // namespace

int main() {
    testAssembler();
    return finish("sim_assembler_test");
}
