#pragma once
// The file in which a simulated device keeps its configuration record between runs
// (--config): the 69 bytes of the record as they are, nothing else. Byte 0 holds the code
// (0..10) of the device's stored speed, the speed it listens at after power-up; see
// powerUpSpeed() for how it meets --baud.
#include <string>

#include "Device.h"

namespace sim {

enum class ConfigLoad {
    Loaded,   // `record` holds the file's contents
    Created,  // there was no file: it now holds `fallback`, and so does `record`
    Failed,   // `error` says why, naming the file
};

// Loads the record kept in `path`; when there is no such file, creates it with `fallback`
// (byte 0 included).
// A file of another size than a record is refused, and so is anything but a regular file.
ConfigLoad loadOrCreateConfig(const std::string& path, const ConfigRecord& fallback, ConfigRecord& record,
                              std::string& error);

// Replaces the contents of `path` with `record`: written to a temporary file in the same
// folder and renamed over the old one, so the file never holds half a record.
bool saveConfig(const std::string& path, const ConfigRecord& record, std::string& error);

// The speed a device with `record` listens at after power-up: `commandLineBaud` when the
// speed was named on the command line (`given`); otherwise the speed whose code is in
// byte 0, or `commandLineBaud` (the default) when byte 0 is not a speed code (above 10).
std::int32_t powerUpSpeed(const ConfigRecord& record, std::int32_t commandLineBaud, bool given);

// What tirma2-sim does with --config at start: loads the record kept in `path` into
// `device` (a missing file is created with the built-in record, byte 0 naming the speed
// `device` starts at) and sets the speed from it by powerUpSpeed().
ConfigLoad loadDeviceConfig(const std::string& path, bool baudGiven, DeviceOptions& device, std::string& error);

}  // namespace sim
