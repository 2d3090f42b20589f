#pragma once
// Reading the event protocol: page 0, then the page after the one asked for, then the
// tables are validated and sorted oldest first.
#include "device/Clock.h"
#include <QObject>

#include "device/EventProtocol.h"

namespace devlink {
class Exchange;
struct Answer;
}  // namespace devlink

namespace device {

class ReportChain;
class Requests;

class ProtocolReader : public QObject {
    Q_OBJECT
public:
    ProtocolReader(devlink::Exchange& exchange, const Requests& requests, Clock& clock, ReportChain& chain,
                   QObject* parent = nullptr);

    // Asks for page 0, then the next page, each with the core's attempts.
    void start();
    // A page answer (any, asked for or not).
    void onPage(const devlink::Answer& answer);

    // The latest reading, sorted: rows 1..count().
    int count() const { return count_; }
    const records::EventRow& row(int n) const { return tables_.sorted(n); }

signals:
    // A page was taken: the reading is `percent10` tenths done (5 after page 0, 10 after page 1).
    void progress(int tenths);
    // Both pages are in and sorted.
    void finished(int count);
    // ...and the reading was the user's own, not a step of the report.
    void readDone();
    // A page did not come (after every attempt): the reading is over. `why` is empty when
    // another request took the line.
    void failed(const QString& why);

private:
    void request(int page);

    devlink::Exchange& exchange_;
    const Requests& requests_;
    Clock& clock_;
    ReportChain& chain_;
    records::EventTables tables_;
    int asked_ = 0;  // the page asked for last
    int count_ = 0;
};

}  // namespace device
