#include "ProtocolReader.h"

#include "device/Clock.h"
#include "device/Protocol.h"
#include "device/ReportChain.h"
#include "device/Requests.h"
#include "link/Exchange.h"
#include "link/Reply.h"

namespace device {

ProtocolReader::ProtocolReader(devlink::Exchange& exchange, const Requests& requests, Clock& clock, ReportChain& chain,
                               QObject* parent)
    : QObject(parent), exchange_(exchange), requests_(requests), clock_(clock), chain_(chain) {}

void ProtocolReader::request(int page) {
    asked_ = page;
    devlink::Reply* reply = requests_.ask(request::protocolPage(page));
    // The page itself is taken by onPage(); a page that never came ends the reading.
    connect(reply, &devlink::Reply::finished, this, [this, reply] {
        if (reply->error() == devlink::Reply::Error::None) return;
        emit failed(reply->error() == devlink::Reply::Error::Superseded ? QString() : reply->errorText());
    });
}

void ProtocolReader::start() { request(0); }

void ProtocolReader::onPage(const devlink::Answer& answer) {
    const records::ProtocolPage page = records::ProtocolPage::decode(answer.bytes());
    // A page beyond the table (5 or more) is no page of this device: the reading stays
    // where it was.
    if (!tables_.putPage(page)) return;
    emit progress(page.page * 5 + 5);
    if (page.page == 0) {
        // The next page is counted from the number asked for, not from the echo.
        request(asked_ + 1);
        return;
    }
    count_ = tables_.finish(clock_.now().date().year());
    QList<records::EventRow> rows;
    for (int r = 1; r <= count_; ++r) rows << tables_.sorted(r);
    chain_.noteEvents(rows);
    emit finished(count_);
    if (!chain_.takeProtocol()) emit readDone();
}

}  // namespace device
