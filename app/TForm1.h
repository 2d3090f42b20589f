#pragma once
// TForm1, the main window: composes the pages, the serial port, the exchange engine and
// the subsystems, and keeps the rules that bind the pages together.
#include <QTimer>

#include <array>
#include <QWidget>

#include "app/Ui.h"
#include "diagnostics/DeviceClock.h"
#include "diagnostics/LiveView.h"
#include "diagnostics/Mimic.h"
#include "diagnostics/Poll.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/SerialChannel.h"

class QPushButton;
namespace dialogs { class Dialogs; }

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;
    static constexpr int kPollIntervals[frame::kSpeedCount] = {2000, 1200, 800, 500, 300, 300,
                                                               300,  300,  300, 300, 300};

    // Creates the window and runs its creation steps (FormCreate). The scheme file is
    // tirma2.fxd beside the program unless `schemePath` names another.
    explicit TForm1(dialogs::Dialogs& dialogs, const QString& schemePath = QString(), QWidget* parent = nullptr);
    ~TForm1() override;

    // Operations of the main window.
    void OpenPort();
    void cmbPortsChange();
    void cb_spglChange();
    void uspeed();
    void comspeed();
    void PageControl1Change();
    void frm1_znChange();
    void enabled();
    void disabled();
    void TXD() { exchange_.TXD(); }
    void Timer1Timer();

    bool configLoaded() const { return ConfigLoaded; }
    // Set by the configuration answer (true) and by a change of the device number (false).
    void setConfigLoaded(bool loaded) { ConfigLoaded = loaded; }

    // Draws every pending value now (the page normally does it a few tens of times a second).
    void flushView();

    Ui& ui() { return ui_; }
    devlink::LinkState& state() { return state_; }
    devlink::Exchange& exchange() { return exchange_; }
    devlink::SerialChannel& cp1() { return cp1_; }
    diag::Poll& poll() { return poll_; }
    diag::Mimic& mimic() { return mimic_; }
    diag::DeviceClock& deviceClock() { return clock_; }
    diag::LiveView& liveView() { return live_; }
    QTimer& timer1() { return Timer1; }
    QTimer& timer2() { return Timer2; }

    // Folder of the files the program reads beside itself: the executable's folder, or the
    // installed data folder.
    static QString dataPath(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QString& schemePath);
    void onPortLost(const QString& portName);
    void connectControls();
    void registerHandlers();
    // The buttons that need a configuration read from the current device.
    std::array<QPushButton*, 6> deviceButtons() const;

    dialogs::Dialogs& dialogs_;
    Ui ui_;
    devlink::LinkState state_;
    devlink::SerialChannel cp1_;
    devlink::Exchange exchange_;
    QTimer Timer1;
    QTimer Timer2;
    diag::LiveView live_;
    diag::Mimic mimic_;
    diag::Poll poll_;
    diag::DeviceClock clock_;
    bool ConfigLoaded = false;
};
