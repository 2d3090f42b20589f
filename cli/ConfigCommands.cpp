// config read, config diff, config write and calibrate.
#include <QDir>
#include <QJsonArray>

#include <functional>
#include <optional>

#include "cli/Commands.h"
#include "cli/Connections.h"
#include "cli/ExitCode.h"
#include "cli/Formats.h"
#include "cli/Output.h"
#include "device/Coefficients.h"
#include "device/Comparison.h"
#include "device/Device.h"
#include "device/Verification.h"
#include "device/Protocol.h"
#include "device/SettingsFields.h"
#include "frameworks/files/SaveFile.h"
#include "link/Reply.h"

namespace cli {

namespace {

using config::ConfigRecord;
using config::RecordBytes;

// A configuration read ("Считать конфигурацию"): the bytes of the answer.
std::optional<RecordBytes> readConfiguration(Context& c, Waiter::End* end) {
    // Stays empty until the configuration arrives, and the wait can end in Done only after that,
    // so the result is either the received bytes or nothing.
    std::optional<RecordBytes> got;
    Connections on;
    on << QObject::connect(&c.core.configuration(), &device::Configuration::received, &c.waiter,
                           [&](const ConfigRecord&, const RecordBytes& bytes) { got = bytes; })
       << QObject::connect(&c.core.exchange(), &devlink::Exchange::replyEnded, &c.waiter, [&](devlink::Reply*) {
              // A reply ending ends the wait only once the configuration has been received; a
              // reply that ended without one leaves the wait running until the Waiter ends it
              // another way.
              if (got) c.waiter.done();
          });
    // The read starts only after both connections exist, so an answer delivered during this call
    // is not missed.
    c.core.configuration().read();
    *end = c.waiter.wait();
    // On any other end the bytes are dropped, and *end tells Context::failed what happened.
    return *end == Waiter::End::Done ? got : std::nullopt;
}

// What the device holds after a write of `record`: the bytes it carries, read as an answer.
ConfigRecord asWritten(const ConfigRecord& record) { return ConfigRecord::decode(record.encode().data()); }

// Two lower-case hex digits, zero-padded: 5 gives 0x05, 200 gives 0xc8.
QString hexByte(int b) { return QStringLiteral("0x%1").arg(b, 2, 16, QLatin1Char('0')); }

}  // namespace

int configReadCommand(Context& c) {
    Waiter::End end{};
    const std::optional<RecordBytes> bytes = readConfiguration(c, &end);
    if (!bytes) return c.failed(end);
    // The file the window saves after the same read: no firmware version is read here.
    const QByteArray file = config::settingsFileOf(*bytes, {c.options.deviceNumber, QString(), c.core.clock().now(), QString()});
    // Without an output path the file goes out unchanged through Output::raw instead of a result
    // message.
    if (c.options.output.isEmpty()) {
        c.out.raw(file);
        return kDone;
    }
    QString why;
    // saveWhole fills `why` on failure; the message shows the path with native separators, and the
    // exit status is kOutputFailed.
    if (!files::saveWhole(c.options.output, file, &why)) {
        c.out.failure(kOutputFailed, QStringLiteral("output"),
                      QStringLiteral("Файл настроек %1 не сохранён: %2.").arg(QDir::toNativeSeparators(c.options.output), why));
        return kOutputFailed;
    }
    c.out.result(kDone, QStringLiteral("Настройки сохранены в файл %1.").arg(QDir::toNativeSeparators(c.options.output)),
                 {{QStringLiteral("file"), c.options.output}, {QStringLiteral("device"), c.options.deviceNumber}});
    return kDone;
}

int configDiffCommand(Context& c) {
    Waiter::End end{};
    const std::optional<RecordBytes> bytes = readConfiguration(c, &end);
    if (!bytes) return c.failed(end);
    const ConfigRecord device = ConfigRecord::decode(bytes->data());
    // The comparison the window's "Сравнить с файлом…" lists, with the unit in place of the
    // page: what the unit holds against what writing the file would put there.
    const QString speed = config::fieldValue(device, *config::pageField(QStringLiteral("cb_speed"))).toString();
    QStringList lines, kept;
    QJsonArray differences;
    // Every compared field goes into the JSON list, transferable or not; the text keeps
    // transferable differences and kept ones apart, with the kept ones printed last.
    for (const config::ComparedField& d : config::compareFields(device, speed, *c.settings)) {
        const QString line = QStringLiteral("%1 (%2): устройство %3, файл %4")
                                 .arg(d.field->caption, d.field->name, d.onPage, d.inFile);
        if (d.transferable) lines << line;
        else kept << line + QStringLiteral(" (не переносится)");
        differences << QJsonObject{{QStringLiteral("field"), d.field->name},
                                   {QStringLiteral("caption"), d.field->caption},
                                   {QStringLiteral("device"), d.onPage},
                                   {QStringLiteral("file"), d.inFile},
                                   {QStringLiteral("transferable"), d.transferable}};
    }
    // Only transferable differences decide the status. A file that differs from the unit only in
    // fields that do not transfer gives kDone, and the no-differences sentence is printed,
    // followed by those kept lines.
    const int code = lines.isEmpty() ? kDone : kNotAsAsked;
    if (lines.isEmpty())
        lines << QStringLiteral("Отличий нет: устройство %1 настроено, как в файле %2.")
                     .arg(c.options.deviceNumber)
                     .arg(QDir::toNativeSeparators(c.options.file));
    c.out.result(code, (lines + kept).join(QLatin1Char('\n')),
                 {{QStringLiteral("file"), c.options.file}, {QStringLiteral("differences"), differences}});
    return code;
}

namespace {

// Runs a write of the core (configuration or coefficients) to its settled outcome.
std::optional<device::WriteOutcome> runWrite(Context& c, const std::function<void()>& start, bool* acknowledged,
                                             Waiter::End* end) {
    // Filled only by the finished signal, which also ends the wait; if the wait ends any other
    // way, nothing is returned and *end holds the reason.
    std::optional<device::WriteOutcome> outcome;
    Connections on;
    // The acknowledgement lambdas write through the pointer captured by value. The caller's bool
    // therefore learns of an acknowledgement even when the wait later ends without an outcome.
    // acknowledgementLost only prints a note.
    on << QObject::connect(&c.core.configuration().writing(), &device::ConfigurationWrite::finished, &c.waiter,
                           [&](const device::WriteOutcome& o) {
                               outcome = o;
                               c.waiter.done();
                           })
       << QObject::connect(&c.core.configuration(), &device::Configuration::written, &c.waiter, [=] { *acknowledged = true; })
       << QObject::connect(&c.core.configuration(), &device::Configuration::coefficientsWritten, &c.waiter,
                           [=] { *acknowledged = true; })
       << QObject::connect(&c.core.configuration().writing(), &device::ConfigurationWrite::acknowledgementLost, &c.waiter,
                           [&c] { c.out.note(QStringLiteral("Подтверждения записи нет: считываю конфигурацию, чтобы узнать, что хранит устройство…")); });
    // A lost answer is settled by the write's own read-back.
    c.waiter.setRepliesSettled(true);
    // The write starts after every connection is made, so signals it emits at once are still
    // caught.
    start();
    *end = c.waiter.wait();
    // Set back to false once this wait has ended, so the setting covers only the write's own wait.
    c.waiter.setRepliesSettled(false);
    return outcome;
}

// The outcome of a write that did not end as sent: its state for the user and for --json.
// `notWritten`: "Конфигурация не записана" or "Коэффициенты не записаны".
int unsettledWrite(Context& c, const device::WriteOutcome& o, QJsonObject doc, const QString& notWritten) {
    // `doc` is a copy, so the caller's object stays unchanged; every return here carries state,
    // stateText and verified false.
    doc.insert(QStringLiteral("state"), o.stateKey());
    doc.insert(QStringLiteral("stateText"), o.stateText());
    doc.insert(QStringLiteral("verified"), false);
    // NotWritten is reported as a result with kNotAsAsked, not as a failure: there was no
    // acknowledgement, and the unit keeps its earlier settings.
    if (o.state == device::WriteOutcome::State::NotWritten) {
        c.out.result(kNotAsAsked,
                     QStringLiteral("%1: подтверждения записи не было, устройство %2 хранит прежние настройки.")
                         .arg(notWritten)
                         .arg(c.options.deviceNumber),
                     doc);
        return kNotAsAsked;
    }
    // Any other state reaching here leaves the outcome unknown, gives o.failure as the reason and
    // returns kNoAnswer.
    doc.insert(QStringLiteral("reason"), o.failure);
    c.out.failure(kNoAnswer, QStringLiteral("unknown"),
                  QStringLiteral("Неизвестно, записано ли в устройство %1: оно не ответило на чтение после записи (%2). "
                                 "Считайте конфигурацию.")
                      .arg(c.options.deviceNumber)
                      .arg(o.failure),
                  doc);
    return kNoAnswer;
}

}  // namespace

int configWriteCommand(Context& c) {
    Waiter::End end{};
    // The unit's configuration is read first. Its coefficients are checked, the file's settings
    // are laid over it, and it is the before side of the change list.
    const std::optional<RecordBytes> before = readConfiguration(c, &end);
    if (!before) return c.failed(end);
    // The read may have ended in Done while an interrupt was recorded; nothing is written then.
    if (c.waiter.interrupted()) return c.interrupted();
    const ConfigRecord device = ConfigRecord::decode(before->data());
    // The page refuses to write coefficients that no calibration gives; the file keeps the
    // device's own, so it is the device's that are looked at (calibrate first).
    for (std::uint16_t k : device.coefficients) {
        // A single coefficient failing the check refuses the whole write before anything is sent.
        if (device::checkCoefficient(k) != device::CoefficientCheck::Ok) {
            c.out.failure(kNotAsAsked, QStringLiteral("refused"),
                          QStringLiteral("Запись конфигурации отменена! Калибровочные коэффициенты не корректны! "
                                         "Устройство не откалибровано: сначала выполните калибровку "
                                         "(tirma2-cli calibrate --reference V --yes), затем запишите настройки."));
            return kNotAsAsked;
        }
    }
    // settingsOver lays the file's settings on the unit's record; `sent` keeps the encoded bytes
    // for comparison with the read-back.
    const ConfigRecord record = config::settingsOver(device, *c.settings);
    const RecordBytes sent = record.encode();

    bool acknowledged = false;
    const std::optional<device::WriteOutcome> outcome =
        runWrite(c, [&] { c.core.configuration().write(record); }, &acknowledged, &end);
    if (!outcome) {
        // A write that was acknowledged but interrupted before it finished gets this note ahead of
        // the interrupt's own failure.
        if (end == Waiter::End::Interrupted && acknowledged)
            c.out.note(QStringLiteral("Устройство подтвердило запись; проверка чтением не выполнена."));
        return c.failed(end);
    }
    QJsonObject doc{{QStringLiteral("device"), c.options.deviceNumber},
                    {QStringLiteral("file"), c.options.file},
                    {QStringLiteral("acknowledged"), outcome->acknowledged},
                    {QStringLiteral("lostAnswers"), c.waiter.lostAnswers()}};
    // Without read-back bytes nothing can be compared: unsettledWrite reports NotWritten as not
    // written and any other state as unknown.
    if (!outcome->readBack) return unsettledWrite(c, *outcome, doc, QStringLiteral("Конфигурация не записана"));
    const RecordBytes back = *outcome->readBack;
    const ConfigRecord stored = ConfigRecord::decode(back.data());
    // Encoding and then decoding the record gives the fields as the unit would hold them, which is
    // what the written list shows; the read-back's first byte goes along with it.
    const ConfigRecord intended = asWritten(record);
    doc.insert(QStringLiteral("written"), config::fieldsShown(intended, back[0]));
    // NotWritten is checked again here, after the read-back, so its result also carries the
    // written list.
    if (outcome->state == device::WriteOutcome::State::NotWritten)
        return unsettledWrite(c, *outcome, doc, QStringLiteral("Конфигурация не записана"));
    if (outcome->state == device::WriteOutcome::State::HeldDifferently) {
        QStringList lines{QStringLiteral("Конфигурация, считанная после записи, отличается от записанной:")};
        QJsonArray mismatches;
        // Each mismatch between the sent bytes and the read-back becomes a line. A named field
        // shows both values; bits no field covers show the byte index and both bytes in hex.
        for (const device::HeldDifferently& d : device::readBackMismatches(device::code::kConfigurationWrite, sent, back)) {
            if (d.field) {
                lines << differenceLine(*d.field, d.held, QStringLiteral("устройство"), d.written, QStringLiteral("записано"));
                mismatches << differenceJson(*d.field, d.held, QStringLiteral("device"), d.written, QStringLiteral("written"));
            } else {
                // Bits no field shows.
                lines << QStringLiteral("байт %1: устройство %2, записано %3")
                             .arg(d.byte)
                             .arg(hexByte(d.held.toInt()), hexByte(d.written.toInt()));
                mismatches << QJsonObject{{QStringLiteral("byte"), d.byte}, {QStringLiteral("device"), d.held},
                                          {QStringLiteral("written"), d.written}};
            }
        }
        // A write held differently ends in kNotAsAsked as a result, with verified false and the
        // mismatch list.
        doc.insert(QStringLiteral("state"), outcome->stateKey());
        doc.insert(QStringLiteral("stateText"), outcome->stateText());
        doc.insert(QStringLiteral("verified"), false);
        doc.insert(QStringLiteral("mismatches"), mismatches);
        c.out.result(kNotAsAsked, lines.join(QLatin1Char('\n')), doc);
        return kNotAsAsked;
    }

    // Past the NotWritten and HeldDifferently checks, the write is reported as verified. The
    // heading says whether the unit also acknowledged it or only the read-back confirmed it.
    QStringList lines{outcome->acknowledged
                          ? QStringLiteral("Конфигурация записана в устройство %1 и проверена чтением.").arg(c.options.deviceNumber)
                          : QStringLiteral("Конфигурация записана в устройство %1: подтверждение записи потеряно, "
                                           "запись подтверждена чтением.")
                                .arg(c.options.deviceNumber)};
    QJsonArray changed;
    // The change list compares the unit before the write with what it holds afterwards, so a file
    // that changes nothing lists no fields.
    const QList<config::FieldDifference> changes = config::fieldDifferences(device, stored, false);
    for (const config::FieldDifference& d : changes) {
        lines << differenceLine(*d.field, d.left, QStringLiteral("было"), d.right, QStringLiteral("стало"));
        changed << differenceJson(*d.field, d.left, QStringLiteral("before"), d.right, QStringLiteral("after"));
    }
    if (changes.isEmpty()) lines << QStringLiteral("Изменений нет: устройство уже хранило эти настройки.");
    // Lost answers are the waiter's count, shown only when at least one was lost.
    if (c.waiter.lostAnswers() > 0)
        lines << QStringLiteral("Потеряно ответов по пути: %1 (запросы повторены).").arg(c.waiter.lostAnswers());
    doc.insert(QStringLiteral("state"), outcome->stateKey());
    doc.insert(QStringLiteral("stateText"), outcome->stateText());
    doc.insert(QStringLiteral("verified"), true);
    doc.insert(QStringLiteral("changed"), changed);
    c.out.result(kDone, lines.join(QLatin1Char('\n')), doc);
    return kDone;
}

int calibrateCommand(Context& c) {
    Waiter::End end{};
    const std::optional<RecordBytes> before = readConfiguration(c, &end);
    // The configuration read supplies the unit's current coefficients: the before column of the
    // result and the basis of the large-change check.
    if (!before) return c.failed(end);
    if (c.waiter.interrupted()) return c.interrupted();
    const ConfigRecord device = ConfigRecord::decode(before->data());

    device::Calibration::Result result;
    // A restore takes the coefficients of the history entry without sampling, and skips the
    // tolerance check below.
    if (c.restore) {
        // The coefficients of a history entry of this unit, checked before the port opened.
        result.coefficients = device::coefficientsOf(c.restore->record);
    } else {
        device::Calibration::Sums sums{};
        {
            // The braces end `on` before the write's connections are made; samplesTaken hands over
            // the sums and ends the wait.
            Connections on;
            on << QObject::connect(&c.core.calibration(), &device::Calibration::samplesTaken, &c.waiter,
                                   [&](const device::Calibration::Sums& s) {
                                       sums = s;
                                       c.waiter.done();
                                   });
            c.core.calibration().start();
            end = c.waiter.wait();
        }
        if (end != Waiter::End::Done) return c.failed(end);
        // As after the read, a recorded interrupt stops the command even though the sampling ended
        // in Done.
        if (c.waiter.interrupted()) return c.interrupted();
        result = device::Calibration::coefficients(sums, c.options.referenceVolts);
        // A badChannel of 0 or more names the channel whose value passed 65535; nothing is written
        // then.
        if (result.badChannel >= 0) {
            c.out.failure(kNotAsAsked, QStringLiteral("refused"),
                          QStringLiteral("Калибровка отменена! Коэффициент %1 = %2 больше 65535: проверьте эталонное напряжение.")
                              .arg(device::coefficientName(result.badChannel))
                              .arg(result.badValue));
            return kNotAsAsked;
        }
        // Coefficients far from the unit's own are written only when the engineer says so.
        const QList<device::CoefficientChange> large = device::largeCoefficientChanges(device.coefficients, result.coefficients);
        // Large changes are refused unless --force is given. The limit is printed as a percent, so
        // a tolerance of 0.05 shows 5 %. The status is kNotAsAsked, with the changes in the JSON.
        if (!large.isEmpty() && !c.options.force) {
            QJsonArray changes;
            for (const device::CoefficientChange& ch : large)
                changes << QJsonObject{{QStringLiteral("channel"), device::coefficientName(ch.channel)},
                                       {QStringLiteral("before"), int(ch.before)},
                                       {QStringLiteral("after"), int(ch.after)}};
            c.out.failure(kNotAsAsked, QStringLiteral("refused"),
                          QStringLiteral("Калибровка отменена: новые коэффициенты отличаются от прежних больше чем на "
                                         "%1 %:\n%2\nПроверьте эталонное напряжение (%3 В) и подключение каналов; "
                                         "записать их всё же: --force. Ничего не записано.")
                              .arg(qRound(device::kCoefficientTolerance * 100))
                              .arg(device::coefficientChangeLines(large))
                              .arg(c.options.referenceVolts),
                          {{QStringLiteral("changes"), changes}});
            return kNotAsAsked;
        }
    }

    bool acknowledged = false;
    const std::optional<device::WriteOutcome> outcome =
        runWrite(c, [&] { c.core.configuration().writeCoefficients(result.coefficients); }, &acknowledged, &end);
    if (!outcome) {
        if (end == Waiter::End::Interrupted && acknowledged)
            c.out.note(QStringLiteral("Устройство подтвердило запись коэффициентов; проверка чтением не выполнена."));
        return c.failed(end);
    }
    // The JSON names where the coefficients came from: the restore file, or the reference voltage.
    QJsonObject settled{{c.restore ? QStringLiteral("restoredFrom") : QStringLiteral("referenceVolts"),
                         c.restore ? QJsonValue(c.options.restore) : QJsonValue(c.options.referenceVolts)},
                        {QStringLiteral("acknowledged"), outcome->acknowledged},
                        {QStringLiteral("lostAnswers"), c.waiter.lostAnswers()}};
    // A missing read-back or a NotWritten state ends as in config write, through unsettledWrite.
    if (!outcome->readBack || outcome->state == device::WriteOutcome::State::NotWritten)
        return unsettledWrite(c, *outcome, settled, QStringLiteral("Калибровочные коэффициенты не записаны"));
    const std::optional<RecordBytes> back = outcome->readBack;
    const bool heldDifferently = outcome->state == device::WriteOutcome::State::HeldDifferently;
    const ConfigRecord after = ConfigRecord::decode(back->data());
    QList<std::pair<QString, QString>> rows;
    QJsonArray channels;
    // Every state other than HeldDifferently that reaches here counts as verified.
    const bool same = !heldDifferently;
    // Each of the seven coefficients gets a row "before → after"; when the read-back differs from
    // what was written, the written value follows, e.g. 1000 → 1010 (записано 1020).
    for (std::size_t i = 0; i < 7; ++i) {
        const bool ok = after.coefficients[i] == result.coefficients[i];
        rows.append({device::coefficientName(int(i)),
                     QStringLiteral("%1 → %2").arg(device.coefficients[i]).arg(after.coefficients[i]) +
                         (ok ? QString() : QStringLiteral(" (записано %1)").arg(result.coefficients[i]))});
        channels << QJsonObject{{QStringLiteral("channel"), device::coefficientName(int(i))},
                                {QStringLiteral("before"), int(device.coefficients[i])},
                                {QStringLiteral("after"), int(after.coefficients[i])},
                                {QStringLiteral("written"), int(result.coefficients[i])}};
    }
    // kDone when verified; otherwise kNotAsAsked, with the mismatch heading above the same rows.
    const int code = same ? kDone : kNotAsAsked;
    const QString done = c.restore ? QStringLiteral("Коэффициенты восстановлены из записи %1 и проверены чтением; "
                                                    "коэффициенты до → после:")
                                         .arg(QDir::toNativeSeparators(c.options.restore))
                                   : QStringLiteral("Внимание! Калибровка завершена. Эталонное напряжение %1 В; "
                                                    "коэффициенты до → после:")
                                         .arg(c.options.referenceVolts);
    const QString head = same ? done : QStringLiteral("Коэффициенты, считанные после записи, отличаются от записанных:");
    settled.insert(QStringLiteral("state"), outcome->stateKey());
    settled.insert(QStringLiteral("stateText"), outcome->stateText());
    settled.insert(QStringLiteral("verified"), same);
    settled.insert(QStringLiteral("coefficients"), channels);
    c.out.result(code, head + QLatin1Char('\n') + labelled(rows), settled);
    return code;
}

}  // namespace cli
