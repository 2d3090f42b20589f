#include "TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include "app/Guard.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/scheme/SchemeView.h"
#include "frameworks/widgets/Controls.h"
#include "link/PortList.h"

#ifndef TIRMA2_DATA_DIR
#define TIRMA2_DATA_DIR ""
#endif

const QString TForm1::kTitle =
    QStringLiteral("Диагностика и программирование  ТИРМА-2    V11.3                    ЗарЛит Ltd");

namespace {

Ui makeUi(QWidget* form) {
    Ui ui;
    buildPages(form, ui);
    return ui;
}

diag::PollWidgets pollWidgets(const Ui& ui) {
    diag::PollWidgets w;
    w.diagnos = ui.diagnos;
    w.st_txd = ui.st_txd;
    w.st_rxd = ui.st_rxd;
    w.ttime = ui.ttime;
    w.tDATE = ui.tDATE;
    w.rcal = ui.rcal;
    w.rstop = ui.rstop;
    w.sh_norma = ui.sh_norma;
    w.sh_krit = ui.sh_krit;
    w.st_up = ui.st_up;
    w.st_tdvd = ui.st_tdvd;
    w.st_kvdvd = ui.st_kvdvd;
    w.st_kzdvd = ui.st_kzdvd;
    return w;
}

}  // namespace

TForm1::TForm1(dialogs::Dialogs& dialogs, const QString& schemePath, QWidget* parent)
    : QWidget(parent),
      dialogs_(dialogs),
      ui_(makeUi(this)),
      cp1_(this),
      exchange_(state_, cp1_),
      Timer1(this),
      Timer2(this),
      mimic_(ui_.FlexP1),
      poll_(pollWidgets(ui_), state_, exchange_, dialogs, mimic_, live_, Timer2),
      clock_(ui_.rcal, ui_.rstop, ui_.st_vmk, state_, exchange_, dialogs, poll_) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(724, 480);
    ui_.PageControl1->setGeometry(rect());
    ui_.PageControl1->setCurrentWidget(ui_.pageDiag);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(300);
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(100);
    cp1_.setObjectName(QStringLiteral("cp1"));
    // The values of the page are drawn ten times a second, the diagram five times at most:
    // live to the eye, and light on the poll.
    ui_.FlexP1->setMinRedrawInterval(200);

    exchange_.deviceNumber = [this] { return std::uint16_t(ui_.frm1_zn->readValue()); };
    exchange_.raiseSent = [this] { live_.raise(ui_.st_txd); };
    exchange_.raiseAccepted = [this] { live_.raise(ui_.st_rxd); };
    registerHandlers();

    FormCreate(schemePath.isEmpty() ? dataPath(QStringLiteral("tirma2.fxd")) : schemePath);
    connectControls();
}

TForm1::~TForm1() { cp1_.close(); }

void TForm1::registerHandlers() {
    exchange_.setHandler(1, 0, [this] { poll_.onStatus(); });
    exchange_.setHandler(4, [this] { clock_.onClockSet(); });
    exchange_.setHandler(15, [this] { clock_.onVersion(); });
}

void TForm1::connectControls() {
    connect(&cp1_, &devlink::SerialChannel::rxChar, this, guarded(dialogs_, [this] { exchange_.cp1RxChar(); }));
    connect(&cp1_, &devlink::SerialChannel::portLost, this,
            [this](const QString& name, const QString&) { onPortLost(name); });
    connect(&Timer1, &QTimer::timeout, this, guarded(dialogs_, [this] { Timer1Timer(); }));
    connect(&Timer2, &QTimer::timeout, this, guarded(dialogs_, [this] { poll_.Timer2Timer(); }));
    connect(ui_.PageControl1, &QTabWidget::currentChanged, this, guarded(dialogs_, [this] { PageControl1Change(); }));
    connect(ui_.frm1_zn, &QSpinBox::textChanged, this, guarded(dialogs_, [this] { frm1_znChange(); }));
    connect(ui_.cmbPorts, &QComboBox::activated, this, guarded(dialogs_, [this] { cmbPortsChange(); }));
    connect(ui_.cb_spgl, &QComboBox::activated, this, guarded(dialogs_, [this] { cb_spglChange(); }));
    connect(ui_.diagnos, &QPushButton::clicked, this, guarded(dialogs_, [this] { poll_.diagnosClick(); }));
    connect(ui_.Button11, &QPushButton::clicked, this, guarded(dialogs_, [this] { clock_.Button11Click(); }));
    connect(ui_.Button3, &QPushButton::clicked, this, guarded(dialogs_, [this] { clock_.Button3Click(); }));
}

QString TForm1::dataPath(const QString& name) {
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.filePath(name);
    QStringList candidates = {beside, exeDir.filePath(QStringLiteral("../share/tirma2/") + name)};
    if (const QString installed = QStringLiteral(TIRMA2_DATA_DIR); !installed.isEmpty())
        candidates << QDir(installed).filePath(name);
    for (const QString& p : candidates) {
        if (QFileInfo::exists(p)) return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    }
    return beside;
}

void TForm1::FormCreate(const QString& scheme) {
    OpenPort();
    ui_.cb_spgl->setCurrentIndex(6);  // 14400; the speed table is not applied here
    ConfigLoaded = false;
    // Without its scheme, or with elements missing, the diagram stays empty or partial and
    // the rest of the window works as usual; the user is told once.
    const QString problem = mimic_.load(scheme, palette().color(QPalette::Button));
    if (!problem.isEmpty()) {
        const QString file = QDir::toNativeSeparators(scheme);
        QString text;
        if (mimic_.loaded()) text = QStringLiteral("В файле мнемосхемы %1 нет элементов: %2.").arg(file, problem);
        else if (!QFileInfo::exists(scheme)) text = QStringLiteral("Файл мнемосхемы %1 не найден.").arg(file);
        else text = QStringLiteral("Файл мнемосхемы %1 не читается или повреждён.").arg(file);
        dialogs_.error(text);
    }
    disabled();
    ui_.cb_uprotbus->setCurrentIndex(0);
    ui_.cb_speed->setCurrentIndex(5);
}

void TForm1::closeEvent(QCloseEvent* event) {
    cp1_.close();  // FormClose
    QWidget::closeEvent(event);
}

void TForm1::OpenPort() {
    ui_.cmbPorts->clear();
    const QString linkDir = devlink::portLinkDir();
    const QList<int> ports = devlink::probePorts([](int, const QString& path) { return devlink::SerialChannel::canOpen(path); },
                                              linkDir);
    for (int n : ports) {
        ui_.cmbPorts->addItem(devlink::portText(n));
        ui_.cmbPorts->setItemData(ui_.cmbPorts->count() - 1, QDir::toNativeSeparators(devlink::devicePath(n, linkDir)),
                                  Qt::ToolTipRole);
    }
    if (ports.isEmpty()) return;
    ui_.cmbPorts->setCurrentIndex(0);
    try {
        cp1_.setPortNumber(devlink::portNumberFromText(ui_.cmbPorts->itemText(0)));
        cp1_.open();
    } catch (const std::exception&) {
        dialogs_.error(QStringLiteral("Ошибка открыти порта !"), dialogs::kPortTitle);
    }
}

void TForm1::cmbPortsChange() {
    poll_.stopCaption();
    try {
        const int n = devlink::portNumberFromText(ui_.cmbPorts->currentText());
        if (cp1_.isOpen()) cp1_.close();
        cp1_.setPortNumber(n);
        cp1_.open();
    } catch (const std::exception&) {
        dialogs_.error(QStringLiteral("Ошибка открытия порта !"), dialogs::kPortTitle);
    }
}

void TForm1::cb_spglChange() {
    poll_.stopCaption();
    uspeed();
}

void TForm1::uspeed() {
    const int i = ui_.cb_spgl->currentIndex();
    if (i < 0 || i >= frame::kSpeedCount) return;
    cp1_.setBaudRate(frame::kSpeeds[i]);
    Timer2.setInterval(kPollIntervals[i]);
}

void TForm1::comspeed() {
    const int i = ui_.cb_spgl->currentIndex();
    if (i < 0 || i >= frame::kSpeedCount) return;
    cp1_.setBaudRate(frame::kSpeeds[i]);
}

void TForm1::PageControl1Change() {
    poll_.stopCaption();
    if (ui_.PageControl1->currentWidget() == ui_.pageProt && !ConfigLoaded) {
        ui_.PageControl1->setCurrentWidget(ui_.pageDiag);
        dialogs_.error(QStringLiteral("Формирование протокола невозможно! Считайте параметры."), dialogs::kPortTitle);
    }
}

void TForm1::frm1_znChange() {
    ConfigLoaded = false;
    disabled();
}

std::array<QPushButton*, 6> TForm1::deviceButtons() const {
    return {ui_.btn_write_konf, ui_.Button5, ui_.Button1, ui_.Button7, ui_.Button8, ui_.btn_save_prot};
}

void TForm1::disabled() {
    for (QPushButton* b : deviceButtons()) b->setEnabled(false);
    mimic_.reset();
}

void TForm1::enabled() {
    for (QPushButton* b : deviceButtons()) b->setEnabled(true);
    ui_.diagnos->setEnabled(true);
}

void TForm1::Timer1Timer() {
    // Steps of a device speed change; nothing to do outside states 25 to 27.
}

void TForm1::onPortLost(const QString& portName) {
    poll_.stopCaption();
    dialogs_.error(QStringLiteral("Порт %1 недоступен! Проверьте подключение.").arg(portName), dialogs::kPortTitle);
}

void TForm1::flushView() {
    live_.flush();
    ui_.FlexP1->flush();
}
