#pragma once
// TForm1, the main window. It only composes: the device core on the port it is given, the
// three pages and the parts that build them, the voltage trend, the line monitor, and the
// one rule that binds the pages together: the page "Протокол" opens only once a
// configuration has been read.
#include <QWidget>

#include "config/ConfigModule.h"
#include "device/Device.h"
#include "diagnostics/DiagnosticsModule.h"
#include "records/RecordsModule.h"
#include "setup/ConnectionBar.h"
#include "monitor/LineMonitor.h"
#include "monitor/MonitorWindow.h"
#include "setup/SetupModule.h"
#include "trend/TrendModule.h"

class QTabWidget;
namespace dialogs { class Dialogs; }

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;

    // Creates the window on the port `cp1` (which must outlive it) and runs its creation
    // steps. The scheme file is tirma2.fxd beside the program unless `schemePath` names
    // another. Timers and the PC's time come from `clock`.
    TForm1(devlink::Port& cp1, dialogs::Dialogs& dialogs, const QString& schemePath = QString(),
           QWidget* parent = nullptr, device::Clock& clock = device::systemClock());
    ~TForm1() override;

    // Page change: stops a running poll; "Протокол" is refused without a configuration.
    void onPageChanged();

    QTabWidget* pages() const { return PageControl1; }
    QWidget* configPage() const { return pageConfig_; }
    QWidget* diagnosticsPage() const { return pageDiag_; }
    QWidget* protocolPage() const { return pageProt_; }

    device::Device& core() { return core_; }
    ConnectionBar& connection() { return connection_; }
    diag::DiagnosticsModule& diagnostics() { return diagnostics_; }
    config::ConfigModule& configuration() { return config_; }
    records::RecordsModule& records() { return records_; }
    setup::SetupModule& setup() { return setup_; }
    trend::TrendModule& trend() { return trend_; }
    monitor::LineMonitor& monitor() { return monitor_; }

    // The file `name` beside the program, or in the installed data folder.
    static QString dataPath(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void prepareAtStart(const QString& schemePath);

    devlink::Port& cp1_;
    dialogs::Dialogs& dialogs_;
    device::Device core_;
    QTabWidget* PageControl1;
    QWidget* pageConfig_;
    QWidget* pageDiag_;
    QWidget* pageProt_;
    ConnectionBar connection_;
    setup::SetupModule setup_;
    diag::DiagnosticsModule diagnostics_;
    config::ConfigModule config_;
    records::RecordsModule records_;
    trend::TrendModule trend_;
    monitor::LineMonitor monitor_;  // before the core goes: it taps the core's line
};
