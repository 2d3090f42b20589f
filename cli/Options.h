#pragma once
// The command line of tirma2-cli as a value: the line (port, speed, device number, time-out),
// the output (text or JSON), and one command with its arguments. parseArguments() is a pure
// function of the words given; it refuses what it cannot take, and a command that changes
// the device without --yes, with the message the user is to see.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// How often a reading is sent before the command gives up on its answer.
constexpr int kAttempts = 3;

enum class Command {
    Status,
    Version,
    ClockSet,
    ConfigRead,
    ConfigDiff,
    ConfigWrite,
    Calibrate,
    Events,
    Record,
    Report,
    SpeedSet,
    Search,
};

struct Options {
    // The line: port COMn (as the window maps it), or a device path when `portPath` is set.
    int portNumber = 1;
    QString portPath;
    int speedCode = 6;   // 14400
    int deviceNumber = 600;
    int timeoutMs = 0;   // 0: ten poll watchdog intervals of the speed
    QString capturePath; // --capture: the line into this pcap file
    bool json = false;
    bool help = false;
    bool version = false;

    Command command = Command::Status;
    bool follow = false;             // status --follow
    std::optional<QDateTime> time;   // clock set --time
    QString file;                    // config diff / config write FILE, report FILE
    QString output;                  // -o FILE of config read and events
    int referenceVolts = 0;          // calibrate --reference
    bool force = false;              // calibrate: coefficients far from the unit's written all the same;
                                     // report, events -o: an existing file replaced
    QString restore;                 // calibrate --restore ENTRY: a history entry's coefficients
    bool reset = false;              // record --reset
    int targetSpeedCode = -1;        // speed set BAUD
    bool yes = false;

    // How long one request waits for its answer, ms.
    int requestTimeoutMs() const;
    // The command's words: "config write".
    QString commandName() const;
    // The port as the user named it: "COM3" or the device path.
    QString portName() const;
};

struct ParseResult {
    std::optional<Options> options;
    QString error;      // what is wrong, in Russian, when there are no options
    bool json = false;  // --json was among the words (the error is then told in JSON too)
};

// `args`: the words after the program's name.
ParseResult parseArguments(const QStringList& args);

// The speed code of a speed in baud, or -1.
int speedCodeOf(const QString& baud);

// --help.
QString usageText();

}  // namespace cli
