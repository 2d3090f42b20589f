#pragma once
// The link set-up tools: the device speed change on Timer1, the automatic 14400-baud
// setting ("14400 бод/сек", TForm2) and the device search ("Поиск ТИРМА", TForm3). Their
// two buttons sit in the connection bar of the page "Диагностика".
#include <QObject>
#include <QTimer>

class DeviceContext;
class QPushButton;
class QWidget;

namespace setup {

struct Widgets {
    QPushButton* Button6 = nullptr;  // "Поиск ТИРМА"
    QPushButton* Button9 = nullptr;  // "14400 бод/сек"
};

class SetupModule : public QObject {
    Q_OBJECT
public:
    // Places the two buttons on `diagnosticsPage` and Timer1 (300 ms, stopped) on `form`.
    SetupModule(DeviceContext& context, QWidget* diagnosticsPage, QObject* form);

    // The steps of a device speed change; nothing to do outside its states.
    void Timer1Timer();

    const Widgets& widgets() const { return w_; }
    QTimer& timer1() { return Timer1; }

private:
    DeviceContext& ctx_;
    Widgets w_;
    QTimer Timer1;
};

}  // namespace setup
