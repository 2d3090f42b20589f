#pragma once
// The link comN in the port-link folder that gives the simulator's pseudo-terminal a port
// number: $XDG_RUNTIME_DIR/tirma2/, or /tmp/tirma2-<uid>/ where that variable is unset or empty.
#include <string>

namespace sim {

std::string portLinkFolder();

class PortLink {
public:
    PortLink() = default;
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;
    ~PortLink() { remove(); }

    // Creates the folder (mode 0700) and the link `com<number>` to `target`, replacing an
    // older link of that name. Refuses when the name is taken by anything but a link.
    bool create(int number, const std::string& target, std::string& error);

    // Removes the link, unless another program has since pointed it elsewhere.
    void remove();

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string target_;
};

}  // namespace sim
