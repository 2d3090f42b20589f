#pragma once
// The exit status of tirma2-cli, as --help and the manual page list it.
namespace cli {

enum ExitCode : int {
    kDone = 0,          // done as asked (config diff: no difference)
    kNotAsAsked = 1,    // the device answered, but the result is not what was asked
    kUsage = 2,         // usage or input error: nothing was sent
    kNoAnswer = 3,      // no answer within the time-out
    kPortFailed = 4,    // the port cannot be opened, or was lost
    kOutputFailed = 5,  // an output file cannot be written (nothing half-written is left)
    kInterrupted = 130, // SIGINT (128 + the signal; SIGTERM gives 143)
};

}  // namespace cli
