// events, record and report.
#include <QDir>

#include <optional>

#include "cli/Commands.h"
#include "cli/Connections.h"
#include "cli/ExitCode.h"
#include "cli/Formats.h"
#include "cli/Output.h"
#include "device/Device.h"
#include "device/EventExport.h"
#include "device/EventTable.h"
#include "device/SettingsFields.h"
#include "frameworks/files/SaveFile.h"
#include "records/ReportDocument.h"
#include "records/ReportPdf.h"

namespace cli {

namespace {

using config::ConfigRecord;
using config::RecordBytes;

// The rows of the latest protocol reading, oldest first.
QList<records::EventRow> readingRows(device::Device& core) {
    // Protocol rows are numbered from 1, so the loop runs from 1 up to and including count(); with
    // a count of zero the list is empty.
    QList<records::EventRow> rows;
    for (int r = 1; r <= core.protocol().count(); ++r) rows << core.protocol().row(r);
    return rows;
}

}  // namespace

// Two waits run in turn: the configuration read, then the protocol reading. Each wait has its own
// block, so its connection ends before the next request goes out. The protocol is never read
// without the configuration bytes that its header needs.
int eventsCommand(Context& c) {
    // The grid's header names the input types of the configuration, which the page has
    // read before its protocol can be read.
    std::optional<RecordBytes> configuration;
    bool read = false;
    Waiter::End end{};
    {
        Connections on;
        on << QObject::connect(&c.core.configuration(), &device::Configuration::received, &c.waiter,
                               [&](const ConfigRecord&, const RecordBytes& bytes) {
                                   // The bytes are kept in an optional that is dereferenced below
                                   // only once this wait has ended as Done, and only this slot
                                   // calls done().
                                   configuration = bytes;
                                   c.waiter.done();
                               });
        c.core.configuration().read();
        end = c.waiter.wait();
    }
    if (end != Waiter::End::Done) return c.failed(end);
    // An interrupt that came during the configuration read stops the command here, so no protocol
    // request is sent after it.
    if (c.waiter.interrupted()) return c.interrupted();
    {
        Connections on;
        on << QObject::connect(&c.core.protocol(), &device::ProtocolReader::finished, &c.waiter, [&] {
            read = true;
            c.waiter.done();
        });
        c.core.protocol().start();
        end = c.waiter.wait();
    }
    // Both must hold. A wait that ended for any other reason before finished fired is reported as
    // a failure.
    if (end != Waiter::End::Done || !read) return c.failed(end);

    // Bytes 5 and 32 of the configuration record are passed to protocolHeaders. The resulting
    // header row comes first in the table, ahead of the reading's rows.
    const QList<QStringList> table =
        records::eventTable(records::protocolHeaders((*configuration)[5], (*configuration)[32]), readingRows(c.core));
    QJsonObject doc = eventsJson(table);
    if (!c.options.output.isEmpty()) {
        QString why;
        // With --output, the table is saved as CSV and only a summary is printed. If the save
        // fails, the command returns before any result is written.
        if (!files::saveWhole(c.options.output, records::csvDocument(table), &why)) {
            c.out.failure(kOutputFailed, QStringLiteral("output"),
                          QStringLiteral("Файл %1 не сохранён: %2.").arg(QDir::toNativeSeparators(c.options.output), why));
            return kOutputFailed;
        }
        doc.insert(QStringLiteral("file"), c.options.output);
        c.out.result(kDone,
                     QStringLiteral("Протокол считан: %1 событий сохранено в файл %2.")
                         .arg(table.size() - 1)
                         .arg(QDir::toNativeSeparators(c.options.output)),
                     doc);
        return kDone;
    }
    // Without --output, the table itself is printed, as text or as JSON.
    c.out.result(kDone, eventsText(table), doc);
    return kDone;
}

// A reset and a read both end with the same received signal, so one slot serves both. The record
// is dereferenced only after a Done wait.
int recordCommand(Context& c) {
    std::optional<records::OperatingRecord> got;
    Waiter::End end{};
    {
        Connections on;
        on << QObject::connect(&c.core.record(), &device::RecordService::received, &c.waiter,
                               [&](const records::OperatingRecord& r) {
                                   got = r;
                                   c.waiter.done();
                               });
        if (c.options.reset) c.core.record().reset();
        else c.core.record().read();
        end = c.waiter.wait();
    }
    if (end != Waiter::End::Done) return c.failed(end);
    QJsonObject doc = recordJson(*got);
    doc.insert(QStringLiteral("reset"), c.options.reset);
    // The line saying the record was cleared is printed only when --reset was given, ahead of the
    // record.
    const QString head = c.options.reset ? QStringLiteral("Учетная запись обнулена!\n") : QString();
    c.out.result(kDone, head + recordText(*got), doc);
    return kDone;
}

int reportCommand(Context& c) {
    // The report's reading chain: configuration, operating-time record, event protocol.
    bool gathered = false;
    Waiter::End end{};
    {
        Connections on;
        // gathered fires once the whole chain is done. A Done wait without it still counts as a
        // failure.
        on << QObject::connect(&c.core.report(), &device::ReportChain::gathered, &c.waiter, [&] {
                  gathered = true;
                  c.waiter.done();
              })
           // The chain's next reading is its own step: after an interrupt it is not taken.
           << QObject::connect(&c.waiter, &Waiter::interruptRequested, &c.core, [&c] { c.core.exchange().endCurrent(); });
        c.core.report().start();
        end = c.waiter.wait();
    }
    if (end != Waiter::End::Done || !gathered) return c.failed(end);

    // The report's content is filled with the device number given on the command line.
    const records::Report content = c.core.report().content(c.options.deviceNumber);
    // A ".pdf" ending, in any case, selects the PDF writer. Any other name is written as a
    // document from the template. main() makes the same test to decide whether a QGuiApplication
    // is created.
    const bool pdf = c.options.file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    QString why;
    const bool ok = pdf ? records::writeReportPdf(content, c.options.file, &why)
                        : records::writeReportDocument(c.templatePath, content, c.options.file, &why);
    if (!ok) {
        c.out.failure(kOutputFailed, QStringLiteral("output"), QStringLiteral("Отчёт не записан: %1").arg(why));
        return kOutputFailed;
    }
    // The JSON result carries the file, the chosen format and the number of events in the report.
    c.out.result(kDone, QStringLiteral("Протокол сохранен ! Отчёт устройства %1 записан в файл %2.")
                            .arg(c.options.deviceNumber)
                            .arg(QDir::toNativeSeparators(c.options.file)),
                 {{QStringLiteral("file"), c.options.file},
                  {QStringLiteral("format"), pdf ? QStringLiteral("pdf") : QStringLiteral("doc")},
                  {QStringLiteral("events"), int(content.events.size())}});
    return kDone;
}

}  // namespace cli
