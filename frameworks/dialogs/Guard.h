#pragma once
// Entry points of user actions, timer ticks and receive notifications run through
// `guarded`: an error that the operation does not handle (a serial write error, say) ends
// that operation and is shown in an error box with its text, instead of unwinding into
// the event loop.
#include <QString>

#include <exception>
#include <utility>

#include "frameworks/dialogs/Dialogs.h"

template <class F>
auto guarded(dialogs::Dialogs& dialogs, F f) {
    return [&dialogs, f = std::move(f)]() {
        try {
            f();
        } catch (const std::exception& e) {
            dialogs.error(QString::fromUtf8(e.what()));
        }
    };
}
