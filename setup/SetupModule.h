#pragma once
// The link set-up tools on the page "Диагностика": changing the device's line speed by hand
// (a choice in cb_speed), setting it to 14400 baud after a power cycle of a device of
// unknown speed ("14400 бод/сек", progress in TForm2), and searching for the speed the
// device answers at ("Поиск ТИРМА", progress in TForm3). The questions and boxes are the
// page's; the steps are the device core's operations.
#include <QObject>

class QComboBox;
class QPushButton;
class QWidget;
class TForm2;
class TForm3;
namespace device {
class Device;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace setup {

struct Widgets {
    QPushButton* Button6 = nullptr;  // "Поиск ТИРМА"
    QPushButton* Button9 = nullptr;  // "14400 бод/сек"
};

class SetupModule : public QObject {
    Q_OBJECT
public:
    // Places the two buttons on `diagnosticsPage`; TForm2 and TForm3 belong to `form`.
    SetupModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* diagnosticsPage, QWidget* form);

    // The device's speed list of the page "Конфигурация": a choice the user makes there
    // starts a speed change (the program's own selections never do).
    void attachSpeedList(QComboBox* cb_speed);

    void onSpeedPicked();     // a choice in cb_speed
    void onAuto14400Clicked();  // "14400 бод/сек"
    void onSearchClicked();   // "Поиск ТИРМА"

    const Widgets& widgets() const { return w_; }
    TForm2* form2() const { return form2_; }
    TForm3* form3() const { return form3_; }

private:
    // The code picked in cb_speed (14400 when none is).
    int pickedSpeed() const;
    // Stops a running poll before a service and asks to press its button again (`repeat`).
    bool pollStoppedFor(const QString& repeat);

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    Widgets w_;
    QComboBox* cb_speed_ = nullptr;
    TForm2* form2_;
    TForm3* form3_;
};

}  // namespace setup
