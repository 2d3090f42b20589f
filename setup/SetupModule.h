#pragma once
// The link set-up tools: changing the device's line speed by hand (a choice in cb_speed,
// stepped by the main window's Timer1), setting it to 14400 baud after a power cycle of a
// device of unknown speed ("14400 бод/сек", progress in TForm2), and searching for the speed
// the device answers at ("Поиск ТИРМА", progress in TForm3). All three order or probe with
// request 0 and end on the device's acknowledgement (response 0), which counts only while
// one of them waits for it.
#include <QObject>
#include <QTimer>

class DeviceContext;
class QComboBox;
class QPushButton;
class QWidget;
class TForm2;
class TForm3;

namespace setup {

struct Widgets {
    QPushButton* Button6 = nullptr;  // "Поиск ТИРМА"
    QPushButton* Button9 = nullptr;  // "14400 бод/сек"
};

class SetupModule : public QObject {
    Q_OBJECT
public:
    // Search tick interval by speed code, ms.
    static constexpr int kSearchIntervalsMs[11] = {500, 400, 200, 100, 50, 50, 50, 50, 50, 50, 50};
    static constexpr int kAutoIntervalMs = 200;  // poll watchdog during the automatic setting

    // Places the two buttons on `diagnosticsPage`; Timer1 (300 ms, stopped), TForm2 and
    // TForm3 belong to `form`.
    SetupModule(DeviceContext& context, QWidget* diagnosticsPage, QWidget* form);

    // The device's speed list of the page "Конфигурация": a choice the user makes there
    // starts a speed change (the program's own selections never do).
    void attachSpeedList(QComboBox* cb_speed);

    // Manual change.
    void cb_speedChange();
    void Timer1Timer();
    // Automatic 14400 baud.
    void Button9Click();
    void autoTick();      // TForm2's Timer1
    void autoCancel();    // TForm2's "Отмена"
    void autoClosed();    // TForm2 closed in any way
    // Search.
    void Button6Click();
    void searchTick();    // TForm3's Timer1
    void searchCancel();  // TForm3's "Отмена"
    // Response 0.
    void onAcknowledge();

    const Widgets& widgets() const { return w_; }
    QTimer& timer1() { return Timer1; }
    TForm2* form2() const { return form2_; }
    TForm3* form3() const { return form3_; }
    int searchTickCount() const { return SearchTickCount; }

private:
    // The code picked in cb_speed (14400 when none is).
    int pickedSpeed() const;
    void sendSpeedSet(int code);
    void sendProbe();

    DeviceContext& ctx_;
    Widgets w_;
    QTimer Timer1;
    QComboBox* cb_speed_ = nullptr;
    TForm2* form2_;
    TForm3* form3_;
    int OldPortSpeedIndex = 6;
    int SearchTickCount = 0;
};

}  // namespace setup
