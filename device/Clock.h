#pragma once
// The device core keeps time on the line's clock (link/Clock.h): the PC's time and the
// tickers of the operations, driven by tests in place of the system's.
#include "link/Clock.h"

namespace device {
using devlink::Clock;
using devlink::SystemClock;
using devlink::systemClock;
using devlink::Ticker;
}  // namespace device
