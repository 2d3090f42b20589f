/*
 * Keeps the device's configuration record in a file of exactly kConfigSize bytes.
 * loadOrCreateConfig reads the file, or writes the fallback through saveConfig when the file does
 * not exist. saveConfig replaces the file by writing a temporary beside it and renaming it over
 * the old one. loadDeviceConfig runs this at start with a fallback whose byte 0 names the starting
 * speed, then picks the power-up speed with powerUpSpeed; each failure leaves a message naming the
 * file in error.
 */
#include "ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sim {

namespace {

// Reads errno, so it must be called before any other call that may change it, such as close.
std::string describe(const std::string& path, const char* what) {
    return "configuration file " + path + ": " + what + ": " + std::strerror(errno);
}

// Repeats short writes until all bytes are out; a write of zero bytes counts as failure, so the
// loop cannot spin.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

ConfigLoad loadOrCreateConfig(const std::string& path, const ConfigRecord& fallback, ConfigRecord& record,
                              std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file is created; any other failure to open, such as no permission, is
        // reported.
        if (errno != ENOENT) {
            error = describe(path, "cannot open it");
            return ConfigLoad::Failed;
        }
        record = fallback;
        if (!saveConfig(path, record, error)) return ConfigLoad::Failed;
        return ConfigLoad::Created;
    }

    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = describe(path, "cannot read it");
        close(fd);
        return ConfigLoad::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "configuration file " + path + " is not a regular file";
        close(fd);
        return ConfigLoad::Failed;
    }
    // One byte more than a record is read, so a file that grew since fstat is still caught.
    std::vector<std::uint8_t> bytes(kConfigSize + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = describe(path, "cannot read it");
            close(fd);
            return ConfigLoad::Failed;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    // A shorter file stops reading early and a longer one fills the extra byte, so both end here.
    // The size shown is the larger of fstat's and the bytes read: a 69-byte file that grew to 80
    // after fstat shows 70.
    if (got != kConfigSize) {
        const long long size = std::max(static_cast<long long>(st.st_size), static_cast<long long>(got));
        error = "configuration file " + path + " holds " + std::to_string(size) + " bytes; a configuration record is " +
                std::to_string(kConfigSize) + " bytes";
        return ConfigLoad::Failed;
    }
    std::copy(bytes.begin(), bytes.begin() + kConfigSize, record.begin());
    return ConfigLoad::Loaded;
}

bool saveConfig(const std::string& path, const ConfigRecord& record, std::string& error) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The temporary stays in the same folder so rename replaces the file within one file system:
    // conf/dev.cfg gives conf/.dev.cfg.XXXXXX, whose Xs mkostemp fills in.
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = describe(path, "cannot create a temporary file beside it");
        return false;
    }
    // mkostemp makes the file 0600; a settings file is readable like any other.
    bool ok = fchmod(fd, 0644) == 0 && writeAll(fd, record.data(), record.size()) && fsync(fd) == 0;
    if (!ok) error = describe(path, "cannot write it");
    // A failing close is reported only when nothing failed before it, so the first error's message
    // is kept.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = describe(path, "cannot write it");
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = describe(path, "cannot replace it");
    }
    if (!ok) unlink(temp.c_str());
    return ok;
}

std::int32_t powerUpSpeed(const ConfigRecord& record, std::int32_t commandLineBaud, bool given) {
    if (given || record[0] >= frame::kSpeedCount) return commandLineBaud;
    return frame::kSpeeds[record[0]];
}

ConfigLoad loadDeviceConfig(const std::string& path, bool baudGiven, DeviceOptions& device, std::string& error) {
    ConfigRecord fallback = Device::builtInConfig();
    const int code = speedCode(device.baud);
    // A baud without a speed code leaves the built-in byte 0 (code 6) in place.
    if (code >= 0) fallback[0] = static_cast<std::uint8_t>(code);
    ConfigRecord record{};
    const ConfigLoad load = loadOrCreateConfig(path, fallback, record, error);
    if (load == ConfigLoad::Failed) return load;
    device.baud = powerUpSpeed(record, device.baud, baudGiven);
    device.config = record;
    return load;
}

}  // namespace sim
