// The simulator as a captured session: a capture in the program's format is read back into
// answers per request kind, in order; the last one repeats; an unknown kind gets nothing.
#include "Replay.h"
#include "SimCheck.h"

using namespace simcheck;

namespace {

// A capture in the program's format: little-endian pcap, link type 147, each packet
// direction, kind, bytes.
struct CaptureFile {
    std::vector<std::uint8_t> bytes;
    CaptureFile() {
        const std::uint32_t header[6] = {0xa1b2c3d4, 0x00040002, 0, 0, 65535, 147};
        for (std::uint32_t w : header) put32(w);
    }
    void put32(std::uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(w >> (8 * i)));
    }
    void packet(std::int64_t us, std::uint8_t direction, std::uint8_t kind, const Bytes& data) {
        put32(std::uint32_t(us / 1000000));
        put32(std::uint32_t(us % 1000000));
        put32(std::uint32_t(data.size() + 2));
        put32(std::uint32_t(data.size() + 2));
        bytes.push_back(direction);
        bytes.push_back(kind);
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
};

Bytes req(std::uint8_t code, const Bytes& data = {}) { return frame::buildFrame(600, code, data); }
Bytes ans(std::uint8_t code, const Bytes& data) { return frame::buildFrame(600, code, data, 0x00); }

void testAnswersByKindInOrder() {
    CaptureFile c;
    c.packet(5'000'000, 0, 3, {0, 0, 0x38, 0x40});  // 14400 baud
    c.packet(5'000'100, 0, 0, req(1, {0}));
    c.packet(5'040'100, 1, 1, {0x00, 0x55});          // noise first
    c.packet(5'040'200, 1, 0, ans(1, Bytes(34, 1)));
    c.packet(5'050'000, 0, 0, req(2));
    c.packet(5'110'000, 1, 0, ans(2, Bytes(69, 7)));
    c.packet(5'120'000, 0, 0, req(1, {0}));
    c.packet(5'160'000, 1, 0, ans(1, Bytes(34, 2)));
    c.packet(5'170'000, 0, 0, req(6, {1}));           // page 1 asked, never answered
    c.packet(5'900'000, 0, 0, req(1, {4}));           // a calibration sample
    c.packet(5'940'000, 1, 0, ans(1, Bytes(15, 4)));

    sim::Replay r;
    std::string error;
    CHECK(r.parse(c.bytes, error));
    CHECK_EQ(r.size(), 4u);
    CHECK_EQ(r.firstBaud(), 14400);

    // Two status answers, in order, then the last one again.
    auto first = r.answer(req(1, {0}));
    CHECK(first && first->size() == 2);
    if (first && first->size() == 2) {
        CHECK(hex((*first)[0].bytes) == hex({0x00, 0x55}));
        CHECK_EQ((*first)[0].afterUs, 40'000);
        CHECK(hex((*first)[1].bytes) == hex(ans(1, Bytes(34, 1))));
        CHECK_EQ((*first)[1].afterUs, 40'100);
    }
    auto second = r.answer(req(1, {0}));
    CHECK(second && hex(second->back().bytes) == hex(ans(1, Bytes(34, 2))));
    auto again = r.answer(req(1, {0}));
    CHECK(again && hex(again->back().bytes) == hex(ans(1, Bytes(34, 2))));
    // A sample is its own kind; the configuration is answered to any device number.
    auto sample = r.answer(req(1, {4}));
    CHECK(sample && hex(sample->back().bytes) == hex(ans(1, Bytes(15, 4))));
    auto config = r.answer(frame::buildFrame(700, 2, {}));
    CHECK(config && config->back().bytes.size() == 69 + 8);
    // Never answered, never asked: nothing.
    CHECK(!r.answer(req(6, {1})));
    CHECK(!r.answer(req(15)));
}

void testNotACapture() {
    sim::Replay r;
    std::string error;
    CHECK(!r.parse({1, 2, 3}, error));
    CHECK(error.find("not a pcap") != std::string::npos);
    CaptureFile other;
    other.bytes[20] = 1;  // Ethernet
    CHECK(!r.parse(other.bytes, error));
    CHECK(error.find("link type 1,") != std::string::npos);
    // A packet cut short at the end (a killed capture) ends the capture there.
    CaptureFile cut;
    cut.packet(1'000'000, 0, 0, req(7));
    cut.packet(1'010'000, 1, 0, ans(7, Bytes(13, 3)));
    cut.packet(1'020'000, 0, 0, req(15));
    cut.packet(1'030'000, 1, 0, ans(15, Bytes(16, 'A')));
    cut.bytes.resize(cut.bytes.size() - 5);
    CHECK(r.parse(cut.bytes, error));
    CHECK(r.answer(req(7)).has_value());
    CHECK(!r.answer(req(15)).has_value());
    CHECK(!r.load("/nonexistent/capture.pcap", error));
    CHECK(error.find("cannot read") != std::string::npos);
}

}  // namespace

int main() {
    testAnswersByKindInOrder();
    testNotACapture();
    return finish("sim_replay_test");
}
