/*
 * Wires the connection controls of the diagnostics page to the device core's port, line speed and
 * poll. The constructor places the widgets, gives the core the device number shown, and reacts
 * only to the lists' activated signals, so the program's own changes to the lists never reopen the
 * port. The port list holds the ports that probe as openable and is rebuilt through the event
 * filter each time the user is about to open it. A new port choice, a speed choice and a lost port
 * all ask the poll to stop first.
 */
#include "ConnectionBar.h"

#include <QDir>
#include <QKeyEvent>
#include <QSignalBlocker>

#include <algorithm>

#include "device/Device.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "frameworks/widgets/Place.h"
#include "link/Port.h"

ConnectionBar::ConnectionBar(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page)
    : core_(core), dialogs_(dialogs) {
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

    // The core starts with the number the spin box shows, before any edit.
    core.setDeviceNumber(std::uint16_t(w_.frm1_zn->readValue()));
    // The list shows the PC's speed, whoever chose it.
    connect(&core.lineSpeed(), &device::LineSpeed::selected, w_.cb_spgl, &QComboBox::setCurrentIndex);

    // Only a user's choice in the lists reopens the port or changes the speed.
    connect(w_.cmbPorts, &QComboBox::activated, this, guarded(dialogs, [this] { cmbPortsChange(); }));
    connect(w_.cb_spgl, &QComboBox::activated, this, guarded(dialogs, [this] { onPortSpeedPicked(); }));
    connect(w_.frm1_zn, &SpinEdit::editTextChanged, this, guarded(dialogs, [this] { frm1_znChange(); }));
    connect(&core.port(), &devlink::Port::portLost, this, [this](const QString& name) { onPortLost(name); });
    w_.cmbPorts->installEventFilter(this);
}

namespace {

// Fills `list` with the ports `ports`, each with its device as the entry's hint.
void fillPorts(QComboBox* list, const QList<int>& ports, const QString& linkDir) {
    list->clear();
    for (int n : ports) {
        list->addItem(devlink::portText(n));
        list->setItemData(list->count() - 1, QDir::toNativeSeparators(devlink::devicePath(n, linkDir)), Qt::ToolTipRole);
    }
}

}  // namespace

void ConnectionBar::refreshPorts() {
    devlink::Port& port = core_.port();
    const QString linkDir = devlink::portLinkDir();
    QList<int> ports = devlink::probePorts([&port](int, const QString& path) { return port.canOpen(path); }, linkDir);
    // The port in use is held by the program itself and does not open a second time.
    const int shown = devlink::portNumberFromText(w_.cmbPorts->currentText());
    // The port in use is kept even though the probe could not open it, and the list is sorted
    // again so it stays ascending.
    if (shown > 0 && !ports.contains(shown)) {
        ports.append(shown);
        std::sort(ports.begin(), ports.end());
    }
    QList<int> listed;
    for (int i = 0; i < w_.cmbPorts->count(); ++i) listed << devlink::portNumberFromText(w_.cmbPorts->itemText(i));
    // When the ports are unchanged, the list and its selection are left as they are.
    if (listed == ports) return;
    const QSignalBlocker quiet(w_.cmbPorts);  // nothing was chosen: no port is reopened
    fillPorts(w_.cmbPorts, ports, linkDir);
    // The shown port is chosen again at its new index; with no port shown, nothing is selected.
    w_.cmbPorts->setCurrentIndex(shown > 0 ? int(ports.indexOf(shown)) : -1);
}

bool ConnectionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == w_.cmbPorts) {
        // A mouse press, F4, Space or Alt+Down opens the drop-down, so the list is refreshed just
        // before it appears; the event is still passed on.
        bool opens = event->type() == QEvent::MouseButtonPress;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            opens = key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space ||
                    (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier);
        }
        if (opens) refreshPorts();
    }
    return QObject::eventFilter(watched, event);
}

void ConnectionBar::openPort() {
    devlink::Port& port = core_.port();
    const QString linkDir = devlink::portLinkDir();
    const QList<int> ports =
        devlink::probePorts([&port](int, const QString& path) { return port.canOpen(path); }, linkDir);
    fillPorts(w_.cmbPorts, ports, linkDir);
    // With no openable port the list stays empty and the port is left as it was.
    if (ports.isEmpty()) return;
    w_.cmbPorts->setCurrentIndex(0);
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
    // A serial error's own details are preferred; any other exception, or empty details, falls
    // back to what().
    if (const auto* serial = dynamic_cast<const devlink::SerialError*>(&e)) box.details = serial->details();
    if (box.details.isEmpty()) box.details = QString::fromStdString(e.what());
    dialogs_.show(box);
}

void ConnectionBar::presetSpeed() { core_.lineSpeed().select(device::kSpeed14400); }

void ConnectionBar::cmbPortsChange() {
    // The poll is asked to stop before the port under it is closed and renumbered.
    core_.poll().requestStop();
    devlink::Port& port = core_.port();
    try {
        const int n = devlink::portNumberFromText(w_.cmbPorts->currentText());
        // An open port is closed first, so the new number is applied to a closed port before it is
        // opened.
        if (port.isOpen()) port.close();
        port.setPortNumber(n);
        port.open();
    } catch (const std::exception& e) {
        openFailed(QStringLiteral("Ошибка открытия порта !"), e);
    }
}

bool ConnectionBar::choosePort(int n) {
    // The entry is looked up by the same text the list shows, then opened through the same path as
    // a user's choice.
    const int item = w_.cmbPorts->findText(devlink::portText(n));
    if (item < 0) return false;
    w_.cmbPorts->setCurrentIndex(item);
    cmbPortsChange();
    return true;
}

void ConnectionBar::onPortSpeedPicked() {
    core_.poll().requestStop();
    // The speed is selected first, then applied.
    core_.lineSpeed().select(w_.cb_spgl->currentIndex());
    core_.lineSpeed().apply();
}

void ConnectionBar::frm1_znChange() { core_.setDeviceNumber(std::uint16_t(w_.frm1_zn->readValue())); }

void ConnectionBar::onPortLost(const QString& portName) {
    core_.poll().requestStop();
    dialogs_.error(QStringLiteral("Порт %1 недоступен! Проверьте подключение.").arg(portName), dialogs::kPortTitle);
}
