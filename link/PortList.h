#pragma once
// Port numbers, their list texts and the devices they stand for.
//
// The list keeps the Windows texts (COM1..COM9, \\.\COM10...). On Linux a port number n is
// the link `comN` in the port-link folder when it exists, else /dev/ttyS0-31 for 1-32,
// /dev/ttyUSB0-31 for 33-64, /dev/ttyACM0-31 for 65-96; 97-256 exist only as links.
#include <QList>
#include <QString>

#include <functional>

namespace devlink {

constexpr int kMaxPortNumber = 256;

// "COM3" for 1..9, "\\.\COM12" from 10 on.
QString portText(int n);
// The number after "COM" in a list text; 0 when there is none.
int portNumberFromText(const QString& text);

// $XDG_RUNTIME_DIR/tirma2, or /tmp/tirma2-<uid> where that variable is unset or empty.
QString portLinkDir();
// The device a port number opens; empty when the number maps to nothing.
QString devicePath(int n, const QString& linkDir = portLinkDir());

// Port numbers 1..kMaxPortNumber whose device `canOpen` accepts, ascending.
QList<int> probePorts(const std::function<bool(int n, const QString& path)>& canOpen,
                      const QString& linkDir = portLinkDir());

}  // namespace devlink
