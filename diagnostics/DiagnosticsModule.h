#pragma once
// The page "Диагностика" below the connection bar: the status poll with its frame counters,
// the mimic diagram, the device clock with its calibration and the firmware version. It
// shows what the device core publishes and turns the buttons into its operations.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

#include "diagnostics/LiveView.h"
#include "diagnostics/Mimic.h"

class Lamp;
class QCheckBox;
class QLabel;
class QPushButton;
class SchemeView;
class SpinEdit;
namespace device {
class Device;
}  // namespace device
namespace devlink {
class Ticker;
}  // namespace devlink
namespace diag {
struct DeviceStatus;
}  // namespace diag
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace diag {

struct PageWidgets {
    SchemeView* FlexP1 = nullptr;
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
    QPushButton* Button11 = nullptr;  // "Корректировка часов"
    QPushButton* Button3 = nullptr;   // "Версия программы МК"
    QLabel* st_vmk = nullptr;
};

class DiagnosticsModule : public QObject {
    Q_OBJECT
public:
    static inline const QString kIdleCaption = QStringLiteral("Диагностика");
    static inline const QString kActiveCaption = QStringLiteral("Остановить");

    DiagnosticsModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page);

    // Loads the scheme of the diagram and shows it as after start-up. An empty string on
    // success, otherwise the text of the box that tells the user what is wrong (the rest of
    // the window works regardless).
    QString loadScheme(const QString& path);

    // Draws every pending value and the diagram now (normally a few tens of times a second).
    void flushView();

    // The PC clock the device clock is set from; tests put a fixed time here.
    std::function<QDateTime()> now;

    void onPollClicked();      // "Диагностика" / "Остановить"
    void onClockSetClicked();  // "Корректировка часов"
    void onVersionClicked();   // "Версия программы МК"

    const PageWidgets& widgets() const { return w_; }
    Mimic& mimic() { return mimic_; }
    LiveView& liveView() { return live_; }
    devlink::Ticker& timer2() const;

private:
    static PageWidgets build(QWidget* page);
    void showStatus(const DeviceStatus& status);
    // The values of the unit last heard greyed (the number changed, or the unit went silent)
    // until an answer of the unit now addressed arrives; their texts stay.
    void showStale(bool stale);
    // Stops a running poll before a service and asks to press its button again (`repeat`).
    bool pollStoppedFor(const QString& repeat);

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    PageWidgets w_;
    LiveView live_;
    Mimic mimic_;
    bool stale_ = false;
};

}  // namespace diag
