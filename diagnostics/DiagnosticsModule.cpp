/*
 * Builds the diagnostics page and connects it to the device core. Exchange signals drive the frame
 * counters, and poll signals drive the caption, the values and the mimic diagram. Clock-service
 * signals report the services, and a configuration record shows the inputs. Values go through
 * LiveView and are only drawn when flushView runs or its timer fires. showStale greys the last
 * values whenever the unit changes or goes silent. Button clicks become calls on the core's poll
 * and clock service.
 */
#include "DiagnosticsModule.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPalette>

#include "device/Device.h"
#include "device/DeviceStatus.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "frameworks/scheme/SchemeView.h"
#include "frameworks/widgets/Place.h"

namespace diag {

namespace {
// Lamp fills used when a flag bit is set; a clear bit gives Lamp::kSilver.
const QColor kGreen(0, 255, 0);
const QColor kRedLamp(255, 0, 0);
}  // namespace

// Static, so it can run in the constructor's initializer list before any member that needs the
// widgets. Every widget gets the page, or a group box on it, as its parent and a fixed geometry.
// The returned struct only holds the pointers.
PageWidgets DiagnosticsModule::build(QWidget* page) {
    PageWidgets w;
    Place at(page);

    w.FlexP1 = new SchemeView(page);
    w.FlexP1->setObjectName(QStringLiteral("FlexP1"));
    w.FlexP1->setGeometry(8, 48, 500, 257);
    w.FlexP1->setAccessibleName(QStringLiteral("Мнемосхема ТИРМА-2"));

    // Poll, frame counters, clock, version.
    w.diagnos = at.button("diagnos", kIdleCaption, 516, 48, 192, 30);
    {
        QGroupBox* g = at.group(QStringLiteral("Статистика ПП"), 516, 82, 192, 50);
        Place in(g);
        w.st_txd = in.value("st_txd", QStringLiteral("0"), QStringLiteral("Передано кадров"), 40, 22, 54);
        in.caption(QStringLiteral("Пер.:"), w.st_txd, 6, 22, 34);
        w.st_rxd = in.value("st_rxd", QStringLiteral("0"), QStringLiteral("Принято кадров"), 132, 22, 54);
        in.caption(QStringLiteral("Пр.:"), w.st_rxd, 100, 22, 30);
    }
    {
        QGroupBox* g = at.group(QString(), 516, 134, 192, 136);
        Place in(g);
        // The calibration spin box covers -31 to 31.
        w.rcal = in.spin("rcal", -31, 31, 1, 0, 122, 6, 60);
        in.caption(QStringLiteral("Калибровка:"), w.rcal, 8, 7, 110);
        w.rstop = in.check("rstop", QStringLiteral("  Остановка часов:"), false, 8, 32, 174);
        // Right-to-left places the check indicator after the caption text.
        w.rstop->setLayoutDirection(Qt::RightToLeft);
        w.ttime = in.value("ttime", QStringLiteral("==:==:=="), QStringLiteral("Время устройства"), 8, 56, 176, 22);
        w.tDATE = in.value("tDATE", QStringLiteral("==.==.====г."), QStringLiteral("Дата устройства"), 8, 80, 176, 22);
        QFont big = w.ttime->font();
        big.setBold(true);
        // Time and date share one bold font a quarter larger than the label's, e.g. 8 pt becomes
        // 10 pt.
        big.setPointSizeF(big.pointSizeF() * 1.25);
        w.ttime->setFont(big);
        w.tDATE->setFont(big);
        w.Button11 = in.button("Button11", QStringLiteral("Корректировка часов"), 8, 106, 176, 24);
    }
    w.Button3 = at.button("Button3", QStringLiteral("Версия программы МК"), 516, 276, 192, 26);
    w.st_vmk = at.value("st_vmk", QString(), QStringLiteral("Версия программы МК"), 516, 318, 192, 24);

    // Operating time and voltage control.
    {
        QGroupBox* g = at.group(QStringLiteral("Учет работы:"), 8, 312, 300, 104);
        Place in(g);
        w.st_tdvd = in.value("st_tdvd", QString(), QStringLiteral("Моточасы"), 150, 22, 140);
        in.caption(QStringLiteral("МЧ (ч:м:с):"), w.st_tdvd, 10, 22, 136);
        w.st_kvdvd = in.value("st_kvdvd", QString(), QStringLiteral("Количество включений двигателя"), 150, 48, 140);
        in.caption(QStringLiteral("К-во вкл. двиг.:"), w.st_kvdvd, 10, 48, 136);
        w.st_kzdvd = in.value("st_kzdvd", QString(), QStringLiteral("Количество самозапусков"), 150, 74, 140);
        in.caption(QStringLiteral("К-во самозап.:"), w.st_kzdvd, 10, 74, 136);
    }
    {
        QGroupBox* g = at.group(QStringLiteral("Контроль напряжения:"), 316, 312, 192, 104);
        Place in(g);
        w.sh_norma = new Lamp(QColor(0, 128, 0), g);
        w.sh_norma->setObjectName(QStringLiteral("sh_norma"));
        w.sh_norma->move(120, 23);
        w.sh_norma->setAccessibleName(QStringLiteral("Норма"));
        in.caption(QStringLiteral("Норма:"), w.sh_norma, 10, 22, 104);
        w.sh_krit = new Lamp(QColor(128, 0, 0), g);
        w.sh_krit->setObjectName(QStringLiteral("sh_krit"));
        w.sh_krit->move(120, 49);
        w.sh_krit->setAccessibleName(QStringLiteral("Критическое"));
        in.caption(QStringLiteral("Критическое:"), w.sh_krit, 10, 48, 104);
        w.st_up = in.value("st_up", QString(), QStringLiteral("Напряжение питания, В"), 110, 74, 70);
        in.caption(QStringLiteral("U, В:"), w.st_up, 10, 74, 96);
    }
    return w;
}

DiagnosticsModule::DiagnosticsModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page)
    : core_(core), dialogs_(dialogs), w_(build(page)), mimic_(w_.FlexP1) {
    // Replaces the default so the clock is set from the core's clock.
    now = [this] { return core_.clock().now(); };
    // The values of the page are drawn ten times a second, the diagram five times at most:
    // live to the eye, and light on the poll.
    w_.FlexP1->setMinRedrawInterval(200);

    devlink::Exchange& exchange = core.exchange();
    // Each frame adds one through raise, which counts on from the pending text. Two frames before
    // a flush over a label showing "5" leave "7" to be drawn, and none are lost.
    connect(&exchange, &devlink::Exchange::frameSent, this, [this] { live_.raise(w_.st_txd); });
    connect(&exchange, &devlink::Exchange::frameAccepted, this, [this] { live_.raise(w_.st_rxd); });

    device::Poll& poll = core.poll();
    connect(&poll, &device::Poll::runningChanged, this,
            [this](bool running) { w_.diagnos->setText(running ? kActiveCaption : kIdleCaption); });
    // The values are queued for the next flush, while the diagram is updated at once.
    connect(&poll, &device::Poll::status, this, [this](const DeviceStatus& st) {
        showStatus(st);
        mimic_.statusUpdate(st);
    });
    connect(&poll, &device::Poll::stoppedWithAnswer, this, [this] { mimic_.stopped(); });
    // The last values stay on screen but are greyed, and the user gets the error box.
    connect(&poll, &device::Poll::notResponding, this, [this] {
        mimic_.notResponding();
        showStale(true);
        dialogs_.error(QStringLiteral("Устройство не отвечает! Повторите попытку или обратитесь к разработчику."));
    });

    device::ClockService& clock = core.clockService();
    connect(&clock, &device::ClockService::clockSet, this, [this] {
        dialogs_.information(QStringLiteral("Корректировка выполнена!"), QStringLiteral("Корректировка времени"));
    });
    connect(&clock, &device::ClockService::versionRead, this, [this](const QString& v) { w_.st_vmk->setText(v); });

    // Another unit is addressed, so the diagram returns to its start-up state. The old values stay
    // greyed until the new unit answers.
    connect(&core, &device::Device::deviceChanged, this, [this] {
        mimic_.reset();
        showStale(true);
    });
    connect(&core.configuration(), &device::Configuration::received, this,
            [this](const config::ConfigRecord&, const config::RecordBytes& bytes) {
                // Byte 5 of the record is the in-use mask and byte 32 the type codes of the
                // inputs. The poll button is enabled once a record has arrived.
                mimic_.configUpdate(bytes[5], bytes[32]);
                w_.diagnos->setEnabled(true);
            });

    connect(w_.diagnos, &QPushButton::clicked, this, guarded(dialogs, [this] { onPollClicked(); }));
    connect(w_.Button11, &QPushButton::clicked, this, guarded(dialogs, [this] { onClockSetClicked(); }));
    connect(w_.Button3, &QPushButton::clicked, this, guarded(dialogs, [this] { onVersionClicked(); }));
}

// Timer2 here is the poll's watchdog ticker.
devlink::Ticker& DiagnosticsModule::timer2() const { return core_.poll().watchdog(); }

QString DiagnosticsModule::loadScheme(const QString& path) {
    // Without its scheme, or with elements missing, the diagram stays empty or partial.
    const QString problem = mimic_.load(path, w_.FlexP1->palette().color(QPalette::Button));
    // Runs even when loading fails in part, so every element that was found shows the start-up
    // state.
    mimic_.reset();
    if (problem.isEmpty()) return {};
    const QString file = QDir::toNativeSeparators(path);
    // The message depends on the failure. A loaded file with missing elements lists them, a file
    // that does not exist is reported as not found, and anything else as unreadable or damaged.
    if (mimic_.loaded()) return QStringLiteral("В файле мнемосхемы %1 нет элементов: %2.").arg(file, problem);
    if (!QFileInfo::exists(path)) return QStringLiteral("Файл мнемосхемы %1 не найден.").arg(file);
    return QStringLiteral("Файл мнемосхемы %1 не читается или повреждён.").arg(file);
}

// Pending values are drawn first, then the diagram.
void DiagnosticsModule::flushView() {
    live_.flush();
    w_.FlexP1->flush();
}

void DiagnosticsModule::onPollClicked() {
    device::Poll& poll = core_.poll();
    if (poll.running()) {
        poll.stop();
        return;
    }
    // The counters restart from zero through LiveView, so they show on the next flush together
    // with the first answers.
    live_.setText(w_.st_rxd, QStringLiteral("0"));
    live_.setText(w_.st_txd, QStringLiteral("0"));
    poll.start();
}

bool DiagnosticsModule::pollStoppedFor(const QString& repeat) {
    // Returns true only when a running poll was stopped for the service. The caller then returns,
    // and the user presses the button again.
    if (!core_.poll().stopForService()) return false;
    dialogs_.information(repeat, dialogs::kTitle);
    return true;
}

void DiagnosticsModule::onClockSetClicked() {
    if (pollStoppedFor(QStringLiteral("Повторите корректировку даты и времени!    "))) return;
    if (!dialogs_.confirm(QStringLiteral("Продолжить корректировку даты и времени?"))) {
        dialogs_.information(QStringLiteral("Корректировка даты и времени отменена"),
                             QStringLiteral("Корректировка даты и времени"));
        return;
    }
    // The clock is sent only after the poll is stopped and the user has confirmed. It takes the
    // spin value, the stop flag and now() read at this moment.
    core_.clockService().setClock(w_.rcal->readValue(), w_.rstop->isChecked(), now());
}

void DiagnosticsModule::onVersionClicked() {
    if (pollStoppedFor(QStringLiteral("Повторите считывание версии программы МК!    "))) return;
    // Clearing first keeps an earlier version from passing for the new answer; versionRead fills
    // the label.
    w_.st_vmk->clear();
    core_.clockService().readVersion();
}

void DiagnosticsModule::showStale(bool stale) {
    // Only a real change touches the widgets, so calling this on every status costs nothing.
    if (stale == stale_) return;
    stale_ = stale;
    // The texts stay as the unit last sent them; greyed, they no longer pass for current.
    for (QWidget* w : std::initializer_list<QWidget*>{w_.ttime, w_.tDATE, w_.st_up, w_.st_tdvd, w_.st_kvdvd, w_.st_kzdvd,
                                                      w_.sh_norma, w_.sh_krit})
        w->setEnabled(!stale);
}

void DiagnosticsModule::showStatus(const DeviceStatus& st) {
    // Any status answer ends the greyed state.
    showStale(false);
    const StatusTexts t = statusTexts(st);
    live_.setText(w_.ttime, t.time);
    live_.setText(w_.tDATE, t.date);
    SpinEdit* rcal = w_.rcal;
    QCheckBox* rstop = w_.rstop;
    const int calibration = st.calibration;
    const bool stopped = st.clockStopped;
    // A spin box repaints itself and what lies under its frame on every setValue, even of
    // the value it shows: set it only when the device's value changed.
    live_.defer(rcal, [rcal, calibration] {
        if (rcal->value() != calibration) rcal->setValue(calibration);
    });
    live_.defer(rstop, [rstop, stopped] { rstop->setChecked(stopped); });
    Lamp* norma = w_.sh_norma;
    Lamp* krit = w_.sh_krit;
    // The lamps show the normal and critical flag bits of the status.
    const QColor normaFill = (st.flags & kFlagNormal) ? kGreen : Lamp::kSilver;
    const QColor kritFill = (st.flags & kFlagCritical) ? kRedLamp : Lamp::kSilver;
    live_.defer(norma, [norma, normaFill] { norma->setFill(normaFill); });
    live_.defer(krit, [krit, kritFill] { krit->setFill(kritFill); });
    live_.setText(w_.st_up, t.supply);
    live_.setText(w_.st_tdvd, t.operatingTime);
    live_.setText(w_.st_kvdvd, t.motorStarts);
    live_.setText(w_.st_kzdvd, t.selfStarts);
}

}  // namespace diag
