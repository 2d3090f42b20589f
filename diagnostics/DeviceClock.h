#pragma once
// The two one-shot services of the page "Диагностика": setting the device clock from the
// PC clock, and reading the firmware version.
#include <QDateTime>

#include <functional>

class QCheckBox;
class QLabel;
class SpinEdit;
namespace dialogs { class Dialogs; }
namespace devlink { class Exchange; struct LinkState; }

namespace diag {

class Poll;

class DeviceClock {
public:
    DeviceClock(SpinEdit* rcal, QCheckBox* rstop, QLabel* st_vmk, devlink::LinkState& state, devlink::Exchange& exchange,
                dialogs::Dialogs& dialogs, Poll& poll);

    // The PC clock; tests put a fixed time here.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    void Button11Click();  // "Корректировка часов"
    void Button3Click();   // "Версия программы МК"
    void onClockSet();     // response code 4
    void onVersion();      // response code 15

private:
    SpinEdit* rcal_;
    QCheckBox* rstop_;
    QLabel* st_vmk_;
    devlink::LinkState& s_;
    devlink::Exchange& exchange_;
    dialogs::Dialogs& dialogs_;
    Poll& poll_;
};

}  // namespace diag
