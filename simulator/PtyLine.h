#pragma once
// The line as a pseudo-terminal: the simulator reads and writes the master side; the program
// opens the slave side, whose name slavePath() gives. The speed the program sets on its end
// is read back through the master.
#include <string>

#include "Line.h"

namespace sim {

class PtyLine final : public Line {
public:
    PtyLine() = default;
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;
    ~PtyLine() override { close(); }

    // Opens a pseudo-terminal, raw, 8 data bits, no parity, one stop bit, at `baud`; false
    // with the reason in `error`. A speed the terminal refuses is not fatal: see warning().
    bool open(std::int32_t baud, std::string& error);
    // What went wrong in open() without stopping it, or an empty string.
    const std::string& warning() const { return warning_; }
    // The slave side, the name the program opens (/dev/pts/N).
    const std::string& slavePath() const { return slavePath_; }
    // Closes the master first, so the program's end sees the hang-up, then the slave.
    void close();

    int pollFd() const override { return master_; }
    bool hasInput() const override { return false; }
    long read(std::uint8_t* data, std::size_t size) override;
    bool write(const std::uint8_t* data, std::size_t size, const std::atomic<bool>& stop) override;
    std::int32_t programBaud() const override;
    long unread() const override;

private:
    int master_ = -1;
    // Held open for the whole run: the master then never sees a hang-up when the program
    // closes its end, and the line settings survive between the program's opens.
    int slave_ = -1;
    std::string slavePath_;
    std::string warning_;
};

}  // namespace sim
