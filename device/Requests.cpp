/*
 * Sends each request with the core's patience: a per-attempt time-out, and the configured number
 * of attempts only for repeatable readings. Every other request goes once.
 */
#include "Requests.h"

#include "device/Protocol.h"
#include "link/Reply.h"

namespace device {

bool Requests::repeatable(const devlink::Request& r) {
    switch (r.code) {
    case code::kSpeed: return r.data.isEmpty();  // the probe; a speed order is not
    case code::kStatus:
    case code::kConfiguration:
    case code::kProtocolPage:
    case code::kRecordRead:
    case code::kVersion: return true;
    default: return false;
    }
}

int Requests::timeoutMs() const {
    // A fixed time-out wins, then the speed's own; 3000 ms applies when neither was set.
    if (timeoutMs_ > 0) return timeoutMs_;
    return speedTimeout_ ? speedTimeout_() : 3000;
}

devlink::Patience Requests::patienceFor(const devlink::Request& request) const {
    return {timeoutMs(), repeatable(request) ? attempts_ : 1};
}

devlink::Reply* Requests::ask(const devlink::Request& request) const {
    return exchange_.ask(request, patienceFor(request));
}

}  // namespace device
