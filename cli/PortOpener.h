#pragma once
// Opens the serial port the options name: port COMn exactly as the window maps it (its link
// in the port-link folder, else /dev/ttyS, ttyUSB, ttyACM), or a device path. A path is
// opened through a link "com1" in a private port-link folder that exists only while the
// port opens, so the line is the window's own serial channel either way.
#include <QString>

namespace devlink {
class SerialChannel;
}  // namespace devlink

namespace cli {

struct Options;

// Opens `channel` at the options' speed; throws devlink::SerialError (its details() say why
// in the window's words: missing, busy, no permission).
void openPort(devlink::SerialChannel& channel, const Options& options);

}  // namespace cli
