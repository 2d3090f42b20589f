#pragma once
// The file in which a simulated device keeps its configuration record between runs
// (--config): the 69 bytes of the record as they are, nothing else. Byte 0 is written as 0
// and not used when loading; the speed at power-up comes from the command line.
#include <string>

#include "Device.h"

namespace sim {

enum class ConfigLoad {
    Loaded,   // `record` holds the file's contents
    Created,  // there was no file: it now holds `fallback`, and so does `record`
    Failed,   // `error` says why, naming the file
};

// Loads the record kept in `path`; when there is no such file, creates it with `fallback`.
// A file of another size than a record is refused, and so is anything but a regular file.
ConfigLoad loadOrCreateConfig(const std::string& path, const ConfigRecord& fallback, ConfigRecord& record,
                              std::string& error);

// Replaces the contents of `path` with `record`: written to a temporary file in the same
// folder and renamed over the old one, so the file never holds half a record.
bool saveConfig(const std::string& path, const ConfigRecord& record, std::string& error);

}  // namespace sim
