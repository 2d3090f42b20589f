#pragma once
// TForm1, the main window. It only composes: the exchange engine on the port it is given,
// the device context that the features share, the three pages, and the features that
// build their parts of them. It keeps the one rule that binds the pages together: the page
// "Протокол" opens only once a configuration has been read.
#include <QWidget>

#include "app/ConnectionBar.h"
#include "app/DeviceContext.h"
#include "config/ConfigModule.h"
#include "diagnostics/DiagnosticsModule.h"
#include "link/Exchange.h"
#include "link/LinkState.h"
#include "link/Port.h"
#include "records/RecordsModule.h"
#include "setup/SetupModule.h"

class QTabWidget;
namespace dialogs { class Dialogs; }

class TForm1 : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;

    // Creates the window on the port `cp1` (which must outlive it) and runs its creation
    // steps. The scheme file is tirma2.fxd beside the program unless `schemePath` names
    // another.
    TForm1(devlink::Port& cp1, dialogs::Dialogs& dialogs, const QString& schemePath = QString(),
           QWidget* parent = nullptr);
    ~TForm1() override;

    // Page change: stops a running poll; "Протокол" is refused without a configuration.
    void PageControl1Change();

    QTabWidget* pages() const { return PageControl1; }
    QWidget* configPage() const { return pageConfig_; }
    QWidget* diagnosticsPage() const { return pageDiag_; }
    QWidget* protocolPage() const { return pageProt_; }

    DeviceContext& context() { return ctx_; }
    devlink::LinkState& state() { return state_; }
    devlink::Exchange& exchange() { return exchange_; }
    ConnectionBar& connection() { return connection_; }
    diag::DiagnosticsModule& diagnostics() { return diagnostics_; }
    config::ConfigModule& configuration() { return config_; }
    records::RecordsModule& records() { return records_; }
    setup::SetupModule& setup() { return setup_; }

    // The file `name` beside the program, or in the installed data folder.
    static QString dataPath(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QString& schemePath);

    devlink::Port& cp1_;
    dialogs::Dialogs& dialogs_;
    devlink::LinkState state_;
    devlink::Exchange exchange_;
    DeviceContext ctx_;
    QTabWidget* PageControl1;
    QWidget* pageConfig_;
    QWidget* pageDiag_;
    QWidget* pageProt_;
    ConnectionBar connection_;
    setup::SetupModule setup_;
    diag::DiagnosticsModule diagnostics_;
    config::ConfigModule config_;
    records::RecordsModule records_;
};
