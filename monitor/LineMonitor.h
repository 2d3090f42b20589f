#pragma once
// The line monitor, bound to the device core: the button "Монитор линии" for the main
// window to place, the window it opens (made at the first use), the feed that taps the line
// while that window is shown, and the session capture ("Записывать сеанс…"), which goes on
// when the window is closed until it is stopped. A capture that fails (a full disk) is told
// in one box.
//
// The button is made without a parent: whoever places it (a layout, a tab bar's corner)
// takes it; one never placed goes with the monitor. The monitor must go before the core.
#include <QObject>
#include <QPointer>

#include "device/LineCapture.h"
#include "monitor/LineFeed.h"

class QPushButton;
class QWidget;
namespace device {
class Device;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace monitor {

class MonitorWindow;

class LineMonitor : public QObject {
    Q_OBJECT
public:
    // The window belongs to `mainWindow` and opens beside it.
    LineMonitor(device::Device& core, dialogs::Dialogs& dialogs, QWidget* mainWindow);
    ~LineMonitor() override;

    // "Монитор линии" (btn_monitor), for the main window to place.
    QPushButton* button() const;

    // Shows the window and brings it forward.
    void open();
    // The window, once opened.
    MonitorWindow* window() const { return window_.data(); }

    LineFeed& feed() { return feed_; }
    device::LineCapture& capture() { return capture_; }

private:
    QString proposedName() const;

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    QWidget* mainWindow_;
    LineFeed feed_;
    device::LineCapture capture_;
    QPointer<QPushButton> button_;
    QPointer<MonitorWindow> window_;
};

}  // namespace monitor
