/*
 * Builds the button and wires it to open, which makes the window at the first use and reuses it
 * after that. The feed and the capture are members made from the core's exchange, port and clock.
 * Capture failures go to one error box, whether the window exists or not.
 */
#include "LineMonitor.h"

#include <QPushButton>

#include "device/Device.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "frameworks/widgets/WindowPlace.h"
#include "monitor/MonitorWindow.h"

namespace monitor {

LineMonitor::LineMonitor(device::Device& core, dialogs::Dialogs& dialogs, QWidget* mainWindow)
    : core_(core),
      dialogs_(dialogs),
      mainWindow_(mainWindow),
      feed_(core.exchange(), core.port(), core.clock()),
      capture_(core.exchange(), core.port(), core.clock()) {
    const QString title = MonitorWindow::kTitle;
    button_ = new QPushButton(title);
    button_->setObjectName(QStringLiteral("btn_monitor"));
    button_->setAccessibleName(title);
    button_->setAccessibleDescription(QStringLiteral("Окно со всеми кадрами, которые проходят по линии"));
    button_->setToolTip(QStringLiteral("Все кадры на линии: запросы, ответы, байты вне кадра"));
    connect(button_, &QPushButton::clicked, this, guarded(dialogs, [this] { open(); }));
    connect(&capture_, &device::LineCapture::failed, this, [this](const QString& message) { dialogs_.error(message); });
}

LineMonitor::~LineMonitor() {
    // The window reads the feed and the capture, which go with this object.
    delete window_.data();
    // A button someone placed has a parent that deletes it.
    if (button_ && !button_->parent()) delete button_.data();
}

QPushButton* LineMonitor::button() const { return button_.data(); }

QString LineMonitor::proposedName() const {
    // The device number and the clock's time to the second, as yyyyMMdd_HHmmss, with the pcap
    // suffix.
    return QStringLiteral("ТИРМА_№%1_%2.pcap")
        .arg(core_.deviceNumber())
        .arg(core_.clock().now().toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

void LineMonitor::open() {
    if (!window_) {
        window_ = new MonitorWindow(feed_, capture_, dialogs_, mainWindow_);
        window_->proposedName = [this] { return proposedName(); };
        // Beside the main window, wholly on its screen.
        widgets::placeBeside(window_, mainWindow_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace monitor
