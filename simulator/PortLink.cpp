/*
 * Publishes a terminal under a fixed name: a symbolic link comN in a per-user folder, taken from
 * XDG_RUNTIME_DIR or else /tmp with the user id. create() makes and checks the folder, then
 * replaces any old link in one step and remembers the path and target. remove() deletes the link
 * only while it still points at that remembered target.
 */
#include "PortLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace sim {

namespace {

// mkdir -p; new folders get mode 0700. The last folder must be ours and a real folder.
bool makeFolder(const std::string& path, std::string& error) {
    std::string partial;
    std::size_t pos = 0;
    // Creates each prefix ending at a slash. For /a/b the prefixes are "", /a and /a/b, and the
    // empty one is skipped. Folders that already exist (EEXIST) are accepted.
    while (pos <= path.size()) {
        const std::size_t slash = path.find('/', pos);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        partial = path.substr(0, end);
        pos = end + 1;
        if (partial.empty()) continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + partial + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link standing in for the folder fails the folder
    // check below.
    if (lstat(path.c_str(), &st) != 0) {
        error = "cannot use " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    // A folder that already existed under another user's ownership is refused, even though mkdir
    // accepted it.
    if (st.st_uid != geteuid()) {
        error = path + " belongs to another user";
        return false;
    }
    return true;
}

std::string readLink(const std::string& path) {
    // readlink adds no terminating zero, so the returned length n bounds the string. A missing or
    // unreadable link yields an empty string.
    std::vector<char> buf(4096);
    const ssize_t n = readlink(path.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return {};
    return std::string(buf.data(), static_cast<std::size_t>(n));
}

}  // namespace

std::string portLinkFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/tirma2";
    return "/tmp/tirma2-" + std::to_string(getuid());
}

bool PortLink::create(int number, const std::string& target, std::string& error) {
    const std::string folder = portLinkFolder();
    if (!makeFolder(folder, error)) return false;
    const std::string path = folder + "/com" + std::to_string(number);

    struct stat st {};
    // A path that does not exist, or holds an old link, goes ahead. Anything else at that path is
    // refused.
    if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        error = path + " exists and is not a symbolic link; not touching it";
        return false;
    }
    // Made under a temporary name and renamed over the old link in one step.
    const std::string temp = folder + "/.com" + std::to_string(number) + "." + std::to_string(getpid());
    // symlink fails on an existing name, so a leftover temporary name with this process id is
    // removed first.
    unlink(temp.c_str());
    if (symlink(target.c_str(), temp.c_str()) != 0) {
        error = "cannot create link " + temp + ": " + std::strerror(errno);
        return false;
    }
    // rename replaces the old link atomically, so the name is never missing in between. On failure
    // the temporary link is removed.
    if (rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot create link " + path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    path_ = path;
    target_ = target;
    return true;
}

void PortLink::remove() {
    if (path_.empty()) return;
    // A link that now points elsewhere is left alone. path_ is cleared either way, so a second
    // call does nothing.
    if (readLink(path_) == target_) unlink(path_.c_str());
    path_.clear();
}

}  // namespace sim
