#pragma once
// The commands of tirma2-cli on the device core. Each drives the core's own operations, as
// the window's buttons do, waits for what the core publishes (Waiter), prints its result
// (Output) and returns the exit status (ExitCode.h).
#include <QString>

#include <optional>

#include "cli/Options.h"
#include "cli/Waiter.h"
#include "device/SettingsFile.h"

namespace device {
class Device;
}  // namespace device

namespace cli {

class Output;

struct Context {
    const Options& options;
    device::Device& core;
    Waiter& waiter;
    Output& out;
    // The checked settings file of config diff / config write.
    std::optional<config::Settings> settings;
    // The report template, found beside the program or in the installed data folder.
    QString templatePath;
    // calibrate --restore: the checked history entry whose coefficients go back.
    std::optional<config::Settings> restore;

    // The exit status and message of a wait that did not end in Done.
    int failed(Waiter::End end);
    // The exit status after an interrupt, told to the user.
    int interrupted();
    // The port as opened: "COM1 = /dev/ttyS0", or the path given.
    QString portWords() const;
};

int statusCommand(Context& c);
int versionCommand(Context& c);
int clockSetCommand(Context& c);
int configReadCommand(Context& c);
int configDiffCommand(Context& c);
int configWriteCommand(Context& c);
int calibrateCommand(Context& c);
int eventsCommand(Context& c);
int recordCommand(Context& c);
int reportCommand(Context& c);
int speedSetCommand(Context& c);
int searchCommand(Context& c);

// Runs the command the options name.
int runCommand(Context& c);

}  // namespace cli
