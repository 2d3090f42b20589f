#pragma once
// The voltage trend, bound to the device core: every status the poll decodes becomes a point
// of the trend (at the time the core's clock gives) and, while a recording runs, a row of its
// file. The button "Тренд напряжений" on the page "Диагностика" opens the window; the trend
// keeps growing whether the window is open or not, and so does a recording. A recording that
// fails is told in a box, once.
#include <QObject>
#include <QPointer>

#include "trend/Recorder.h"
#include "trend/SeriesStore.h"

class QPushButton;
class QWidget;
namespace device {
class Device;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace trend {

class TrendWindow;

class TrendModule : public QObject {
    Q_OBJECT
public:
    // Places the button on `diagnosticsPage`; the window belongs to `form`.
    TrendModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* diagnosticsPage, QWidget* form);
    ~TrendModule() override;

    // "Тренд напряжений": shows the window (made at the first use) and brings it forward.
    void onTrendClicked();

    QPushButton* button() const { return button_; }
    // The window, once opened.
    TrendWindow* window() const;
    const SeriesStore& store() const { return store_; }
    Recorder& recorder() { return recorder_; }

private:
    QString baseName() const;

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    QWidget* form_;
    SeriesStore store_;
    Recorder recorder_;
    QPushButton* button_;
    QPointer<TrendWindow> window_;
};

}  // namespace trend
