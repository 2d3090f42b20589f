#pragma once
// The status poll of the page "Диагностика": start and stop, the watchdog on Timer2 and the
// status answer. The caption of `diagnos` is the poll's on/off state.
#include <QString>

#include "app/DeviceContext.h"
#include "link/LinkState.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class Lamp;
class SpinEdit;
namespace dialogs { class Dialogs; }
namespace devlink { class Exchange; }

namespace diag {

class LiveView;
class Mimic;
struct DeviceStatus;

struct PollWidgets {
    QPushButton* diagnos = nullptr;
    QLabel* st_txd = nullptr;
    QLabel* st_rxd = nullptr;
    QLabel* ttime = nullptr;
    QLabel* tDATE = nullptr;
    SpinEdit* rcal = nullptr;
    QCheckBox* rstop = nullptr;
    Lamp* sh_norma = nullptr;
    Lamp* sh_krit = nullptr;
    QLabel* st_up = nullptr;
    QLabel* st_tdvd = nullptr;
    QLabel* st_kvdvd = nullptr;
    QLabel* st_kzdvd = nullptr;
};

class Poll final : public PollControl {
public:
    static inline const QString kIdleCaption = QStringLiteral("Диагностика");
    static inline const QString kActiveCaption = QStringLiteral("Остановить");
    static constexpr int kMissLimit = 10;

    Poll(const PollWidgets& w, devlink::LinkState& state, devlink::Exchange& exchange, dialogs::Dialogs& dialogs,
         Mimic& mimic, LiveView& view, QTimer& timer2);

    bool active() const override;
    // Writes "Диагностика" into the caption: a running poll stops at the next tick.
    void stopCaption() override;
    // For the services that must not run beside the poll: caption and Timer2 off.
    void stopForService() override;
    void setWatchdogInterval(int ms) override;
    QPushButton* button() const override { return w_.diagnos; }

    void diagnosClick();
    void Timer2Timer();
    // Response code 1 with data byte 0 = 0.
    void onStatus();

    // Shows a decoded status on the page (steps 3 to 7 of the status answer).
    void showStatus(const DeviceStatus& status);

private:
    void sendStatusRequest();

    PollWidgets w_;
    devlink::LinkState& s_;
    devlink::Exchange& exchange_;
    dialogs::Dialogs& dialogs_;
    Mimic& mimic_;
    LiveView& view_;
    QTimer& timer2_;
};

}  // namespace diag
