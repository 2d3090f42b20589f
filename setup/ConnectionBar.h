#pragma once
// The connection bar of the page "Диагностика": the device number, the port list and the
// PC's line speed, and what happens to the port (opening, reopening on a choice, the line
// speed with its poll interval, a port lost under the program).
#include <QObject>
#include <QString>

#include <exception>

class QComboBox;
class QWidget;
class SpinEdit;
namespace device {
class Device;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

class ConnectionBar : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        SpinEdit* frm1_zn = nullptr;
        QComboBox* cmbPorts = nullptr;
        QComboBox* cb_spgl = nullptr;
    };

    ConnectionBar(device::Device& core, dialogs::Dialogs& dialogs, QWidget* diagnosticsPage);

    // Lists the ports that open and opens the first one.
    void openPort();
    // Selects 14400 without applying the speed table.
    void presetSpeed();
    void cmbPortsChange();
    // Picks port `n` in the list and opens it, as the user would; false when the list does
    // not have it.
    bool choosePort(int n);
    void onPortSpeedPicked();
    void frm1_znChange();
    void onPortLost(const QString& portName);
    // The list "COM-порт:" made again, as the user opens it: a port linked since the start
    // is there, one gone is not; the order stays ascending and the entry shown stays chosen.
    void refreshPorts();

    const Widgets& widgets() const { return w_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The box of a port that did not open: its fixed text, and the reason in its details.
    void openFailed(const QString& text, const std::exception& e);

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    Widgets w_;
};
