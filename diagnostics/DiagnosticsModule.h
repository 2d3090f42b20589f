#pragma once
// The live diagnostics of the page "Диагностика": the status poll with its watchdog Timer2
// and the frame counters, the mimic diagram, the device clock and the firmware version.
//
// It builds its part of the page (everything below the connection bar), answers response
// codes 1 (status, data byte 0 = 0), 4 (clock set) and 15 (version), counts the frames of
// the exchange engine, and is the poll that the other features stop.
#include <QObject>
#include <QString>
#include <QTimer>

#include "diagnostics/DeviceClock.h"
#include "diagnostics/LiveView.h"
#include "diagnostics/Mimic.h"
#include "diagnostics/Poll.h"

class DeviceContext;
class QPushButton;
class SchemeView;

namespace diag {

// The controls of this part of the page.
struct PageWidgets : PollWidgets {
    SchemeView* FlexP1 = nullptr;
    QPushButton* Button11 = nullptr;  // "Корректировка часов"
    QPushButton* Button3 = nullptr;   // "Версия программы МК"
    QLabel* st_vmk = nullptr;
};

class DiagnosticsModule : public QObject {
    Q_OBJECT
public:
    DiagnosticsModule(DeviceContext& context, QWidget* page);

    // Loads the scheme of the diagram. An empty string on success, otherwise the text of
    // the box that tells the user what is wrong (the rest of the window works regardless).
    QString loadScheme(const QString& path);

    // Draws every pending value and the diagram now (normally a few tens of times a second).
    void flushView();

    const PageWidgets& widgets() const { return w_; }
    Poll& poll() { return poll_; }
    Mimic& mimic() { return mimic_; }
    DeviceClock& deviceClock() { return clock_; }
    LiveView& liveView() { return live_; }
    QTimer& timer2() { return Timer2; }

private:
    static PageWidgets build(QWidget* page);

    DeviceContext& ctx_;
    PageWidgets w_;
    QTimer Timer2;
    LiveView live_;
    Mimic mimic_;
    Poll poll_;
    DeviceClock clock_;
};

}  // namespace diag
