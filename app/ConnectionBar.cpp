/*
 * Builds the connection bar of the diagnostics page (device number, port list, line speed) and
 * acts as the context's PortSpeed. The constructor gives the exchange a reader of the number spin
 * and routes user choices in the lists through context.on, so an unhandled error ends in a box.
 * OpenPort lists the ports that can be opened and opens the first one; a later choice in the list
 * closes the port and reopens the chosen one. Speed changes look up the list index in the speed
 * tables: uspeed also sets the poll watchdog, comspeed only the line speed.
 */
#include "ConnectionBar.h"

#include <QDir>

#include "app/DeviceContext.h"
#include "frameworks/widgets/Place.h"
#include "link/Exchange.h"
#include "link/Port.h"

ConnectionBar::ConnectionBar(DeviceContext& context, QWidget* page) : ctx_(context) {
    Place at(page);
    w_.frm1_zn = at.spin("frm1_zn", 600, 65535, 1, 600, 62, 10, 80, 24);
    QFont bold = w_.frm1_zn->font();
    bold.setBold(true);
    w_.frm1_zn->setFont(bold);
    QPalette navy = w_.frm1_zn->palette();
    navy.setColor(QPalette::Text, QColor(0, 0, 128));
    w_.frm1_zn->setPalette(navy);
    at.caption(QStringLiteral("Зав. №:"), w_.frm1_zn, 8, 12, 52);
    w_.cmbPorts = at.combo("cmbPorts", {}, -1, 222, 10, 100, 24);
    at.caption(QStringLiteral("COM-порт:"), w_.cmbPorts, 152, 12, 68);
    w_.cb_spgl = at.combo("cb_spgl", speedItems(), 6, 330, 10, 80, 24);
    w_.cb_spgl->setAccessibleName(QStringLiteral("Скорость COM-порта, бод/сек"));
    at.label(QStringLiteral("бод/сек"), 414, 12, 52)->setBuddy(w_.cb_spgl);

    SpinEdit* number = w_.frm1_zn;
    // The exchange calls this function to get the number, so it reads whatever the spin holds at
    // that moment; the spin's range of 600..65535 fits in uint16_t.
    context.exchange().deviceNumber = [number] { return std::uint16_t(number->readValue()); };

    // Only a user's choice in the lists reopens the port or changes the speed.
    context.on(w_.cmbPorts, &QComboBox::activated, this, [this] { cmbPortsChange(); });
    context.on(w_.cb_spgl, &QComboBox::activated, this, [this] { cb_spglChange(); });
    context.on(w_.frm1_zn, &SpinEdit::editTextChanged, this, [this] { frm1_znChange(); });
    // Uses a plain connect rather than context.on, because the handler only stops the poll and
    // shows a box.
    connect(&context.port(), &devlink::Port::portLost, this, [this](const QString& name) { onPortLost(name); });
    context.setPortSpeed(this);
}

void ConnectionBar::OpenPort() {
    devlink::Port& port = ctx_.port();
    w_.cmbPorts->clear();
    const QString linkDir = devlink::portLinkDir();
    const QList<int> ports =
        devlink::probePorts([&port](int, const QString& path) { return port.canOpen(path); }, linkDir);
    for (int n : ports) {
        w_.cmbPorts->addItem(devlink::portText(n));
        w_.cmbPorts->setItemData(w_.cmbPorts->count() - 1, QDir::toNativeSeparators(devlink::devicePath(n, linkDir)),
                                 Qt::ToolTipRole);
    }
    // When no port is found, the list stays empty with nothing selected and no port is opened.
    if (ports.isEmpty()) return;
    w_.cmbPorts->setCurrentIndex(0);
    // A failure to open is shown in a box, and the filled list stays as it is.
    try {
        port.setPortNumber(devlink::portNumberFromText(w_.cmbPorts->itemText(0)));
        port.open();
    } catch (const std::exception& e) {
        openFailed(QStringLiteral("Ошибка открыти порта !"), e);
    }
}

void ConnectionBar::openFailed(const QString& text, const std::exception& e) {
    dialogs::Box box;
    box.text = text;
    box.title = dialogs::kPortTitle;
    box.icon = dialogs::Icon::Error;
    // A SerialError's own details come first; any other exception, or empty details, falls back to
    // what().
    if (const auto* serial = dynamic_cast<const devlink::SerialError*>(&e)) box.details = serial->details();
    if (box.details.isEmpty()) box.details = QString::fromStdString(e.what());
    ctx_.dialogs().show(box);
}

void ConnectionBar::presetSpeed() { w_.cb_spgl->setCurrentIndex(6); }

int ConnectionBar::code() const { return w_.cb_spgl->currentIndex(); }

void ConnectionBar::select(int code) { w_.cb_spgl->setCurrentIndex(code); }

void ConnectionBar::cmbPortsChange() {
    ctx_.poll().stopCaption();
    devlink::Port& port = ctx_.port();
    try {
        // The number is parsed before the open port is closed, so a text that fails to parse
        // leaves the current port open.
        const int n = devlink::portNumberFromText(w_.cmbPorts->currentText());
        if (port.isOpen()) port.close();
        port.setPortNumber(n);
        port.open();
    } catch (const std::exception& e) {
        openFailed(QStringLiteral("Ошибка открытия порта !"), e);
    }
}

void ConnectionBar::cb_spglChange() {
    ctx_.poll().stopCaption();
    uspeed();
}

void ConnectionBar::uspeed() {
    const int i = w_.cb_spgl->currentIndex();
    // An index of -1 (nothing selected) or one beyond the speed table does nothing.
    if (i < 0 || i >= frame::kSpeedCount) return;
    ctx_.port().setBaudRate(frame::kSpeeds[i]);
    ctx_.poll().setWatchdogInterval(frame::kPollIntervalsMs[i]);
}

void ConnectionBar::comspeed() {
    const int i = w_.cb_spgl->currentIndex();
    if (i < 0 || i >= frame::kSpeedCount) return;
    ctx_.port().setBaudRate(frame::kSpeeds[i]);
}

void ConnectionBar::frm1_znChange() { ctx_.deviceNumberChanged(); }

void ConnectionBar::onPortLost(const QString& portName) {
    ctx_.poll().stopCaption();
    ctx_.dialogs().error(QStringLiteral("Порт %1 недоступен! Проверьте подключение.").arg(portName), dialogs::kPortTitle);
}
