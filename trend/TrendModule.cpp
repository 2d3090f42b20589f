#include "TrendModule.h"

#include <QDir>

#include <algorithm>

#include "device/Device.h"
#include "frameworks/dialogs/Dialogs.h"
#include "frameworks/dialogs/Guard.h"
#include "frameworks/widgets/Place.h"
#include "frameworks/widgets/WindowPlace.h"
#include "trend/TrendWindow.h"

namespace trend {

namespace {

Sample sampleOf(qint64 time, const diag::DeviceStatus& s) {
    Sample sample;
    sample.time = time;
    sample.values[0] = s.supply;
    for (int i = 0; i < 6; ++i) sample.values[std::size_t(i + 1)] = s.channels[std::size_t(i)];
    sample.flags = s.flags;
    return sample;
}

}  // namespace

TrendModule::TrendModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* diagnosticsPage, QWidget* form)
    : core_(core), dialogs_(dialogs), form_(form), recorder_(core.clock(), this) {
    // Below "Версия программы МК" and its value, where the page has room.
    button_ = Place(diagnosticsPage).button("btn_trend", QStringLiteral("Тренд напряжений"), 516, 352, 192, 26);

    device::Poll& poll = core.poll();
    connect(&poll, &device::Poll::status, this, [this](const diag::DeviceStatus& status) {
        // The local time only for a row of a recording: its conversion is the dearest part.
        const qint64 at = core_.clock().msecsSinceEpoch();
        store_.append(sampleOf(at, status));
        if (recorder_.recording()) recorder_.add(QDateTime::fromMSecsSinceEpoch(at), status);
    });
    connect(&poll, &device::Poll::runningChanged, this, [this](bool running) {
        if (!running) store_.endSegment();
        if (window_) window_->setLive(running);
    });
    // Another device: its points do not continue the line of the one before.
    connect(&core, &device::Device::deviceChanged, this, [this] { store_.endSegment(); });
    connect(&recorder_, &Recorder::failed, this, [this](const QString& path, const QString& why) {
        dialogs_.error(QStringLiteral("Запись тренда остановлена: файл %1 не записывается (%2). "
                                      "Строки, записанные до этого, сохранены в нём.")
                           .arg(QDir::toNativeSeparators(path), why));
    });
    connect(button_, &QPushButton::clicked, this, guarded(dialogs, [this] { onTrendClicked(); }));
}

TrendModule::~TrendModule() {
    // The window draws from the store and the recorder, which go with this object.
    delete window_.data();
}

TrendWindow* TrendModule::window() const { return window_.data(); }

QString TrendModule::baseName() const {
    return QStringLiteral("ТИРМА_№%1_тренд_%2")
        .arg(core_.deviceNumber())
        .arg(core_.clock().now().toString(QStringLiteral("ddMM_yy_HHmm")));
}

void TrendModule::onTrendClicked() {
    if (!window_) {
        window_ = new TrendWindow(store_, recorder_, dialogs_, form_);
        window_->baseName = [this] { return baseName(); };
        window_->setLive(core_.poll().running());
        window_->deviceTitle = [this] { return QStringLiteral("ТИРМА-2 №%1").arg(core_.deviceNumber()); };
        // Beside the main window where the screen has room, else as near as it fits.
        widgets::placeBeside(window_, form_);
    }
    // Shown, restored when minimised, and given the focus (which brings it forward).
    window_->show();
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->activateWindow();
}

}  // namespace trend
