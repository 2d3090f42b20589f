// config read, config diff, config write and calibrate.
#include <QDir>
#include <QJsonArray>

#include <optional>

#include "cli/Commands.h"
#include "cli/Connections.h"
#include "cli/ExitCode.h"
#include "cli/Formats.h"
#include "cli/Output.h"
#include "device/Device.h"
#include "device/Protocol.h"
#include "device/SettingsFields.h"
#include "frameworks/files/SaveFile.h"

namespace cli {

namespace {

using config::ConfigRecord;
using config::RecordBytes;

const char* const kChannelNames[7] = {"Uкп", "UК1", "UК2", "UК3", "UК4", "UК5", "UК6"};

// A configuration read ("Считать конфигурацию"): the bytes of the answer.
std::optional<RecordBytes> readConfiguration(Context& c, Waiter::End* end) {
    std::optional<RecordBytes> got;
    Connections on;
    on << QObject::connect(&c.core.configuration(), &device::Configuration::received, &c.waiter,
                           [&](const ConfigRecord&, const RecordBytes& bytes) {
                               got = bytes;
                               c.waiter.done();
                           });
    c.core.configuration().read();
    *end = c.waiter.wait();
    return *end == Waiter::End::Done ? got : std::nullopt;
}

// What the device holds after a write of `record`: the bytes it carries, read as an answer.
ConfigRecord asWritten(const ConfigRecord& record) { return ConfigRecord::decode(record.encode().data()); }

QString hexByte(int b) { return QStringLiteral("0x%1").arg(b, 2, 16, QLatin1Char('0')); }

}  // namespace

int configReadCommand(Context& c) {
    Waiter::End end{};
    const std::optional<RecordBytes> bytes = readConfiguration(c, &end);
    if (!bytes) return c.failed(end);
    // The file the window saves after the same read: no firmware version is read here.
    const QByteArray file = config::settingsFileOf(*bytes, {c.options.deviceNumber, QString(), c.core.clock().now(), QString()});
    if (c.options.output.isEmpty()) {
        c.out.raw(file);
        return kDone;
    }
    QString why;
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
    // The file against what the device would hold if it were written there.
    const ConfigRecord fromFile = asWritten(config::settingsOver(device, *c.settings));
    QStringList lines;
    QJsonArray differences;
    for (const config::FieldDifference& d : config::fieldDifferences(device, fromFile, true)) {
        QJsonValue inFile = c.settings->fields.value(d.field->name);
        if (inFile.isNull()) inFile = int(c.settings->record[65]);  // a bus protocol no item shows
        lines << differenceLine(*d.field, d.left, QStringLiteral("устройство"), inFile, QStringLiteral("файл"));
        differences << differenceJson(*d.field, d.left, QStringLiteral("device"), inFile, QStringLiteral("file"));
    }
    const int code = lines.isEmpty() ? kDone : kNotAsAsked;
    const QString text = lines.isEmpty()
                             ? QStringLiteral("Отличий нет: устройство %1 настроено, как в файле %2.")
                                   .arg(c.options.deviceNumber)
                                   .arg(QDir::toNativeSeparators(c.options.file))
                             : lines.join(QLatin1Char('\n'));
    c.out.result(code, text, {{QStringLiteral("file"), c.options.file}, {QStringLiteral("differences"), differences}});
    return code;
}

int configWriteCommand(Context& c) {
    Waiter::End end{};
    const std::optional<RecordBytes> before = readConfiguration(c, &end);
    if (!before) return c.failed(end);
    if (c.waiter.interrupted()) return c.interrupted();
    const ConfigRecord device = ConfigRecord::decode(before->data());
    // The page refuses to write coefficients that no calibration gives; the file keeps the
    // device's own, so it is the device's that are looked at.
    for (std::uint16_t k : device.coefficients) {
        if (k < 10) {
            c.out.failure(kNotAsAsked, QStringLiteral("refused"),
                          QStringLiteral("Запись конфигурации отменена! Калибровочные коэффициенты не корректны!"));
            return kNotAsAsked;
        }
    }
    const ConfigRecord record = config::settingsOver(device, *c.settings);
    const RecordBytes sent = record.encode();

    bool written = false;
    std::optional<RecordBytes> back;
    bool heldDifferently = false;  // the core found the read-back other than what was sent
    {
        Connections on;
        on << QObject::connect(&c.core.configuration(), &device::Configuration::written, &c.waiter, [&] { written = true; })
           << QObject::connect(&c.core.configuration(), &device::Configuration::received, &c.waiter,
                               [&](const ConfigRecord&, const RecordBytes& bytes) {
                                   if (!written) return;
                                   back = bytes;
                                   c.waiter.done();
                               })
           << QObject::connect(&c.core.configuration(), &device::Configuration::heldDifferently, &c.waiter,
                               [&] { heldDifferently = true; });
        c.core.configuration().write(record);
        end = c.waiter.wait();
    }
    if (end == Waiter::End::Interrupted && written)
        c.out.note(QStringLiteral("Устройство подтвердило запись; проверка чтением не выполнена."));
    if (end != Waiter::End::Done) return c.failed(end);

    const ConfigRecord stored = ConfigRecord::decode(back->data());
    const ConfigRecord intended = asWritten(record);
    QJsonObject doc{{QStringLiteral("device"), c.options.deviceNumber},
                    {QStringLiteral("file"), c.options.file},
                    {QStringLiteral("written"), config::fieldsShown(intended, (*back)[0])}};
    if (heldDifferently) {
        QStringList lines{QStringLiteral("Конфигурация, считанная после записи, отличается от записанной:")};
        QJsonArray mismatches;
        for (const config::FieldDifference& d : config::fieldDifferences(stored, intended, false)) {
            lines << differenceLine(*d.field, d.left, QStringLiteral("устройство"), d.right, QStringLiteral("записано"));
            mismatches << differenceJson(*d.field, d.left, QStringLiteral("device"), d.right, QStringLiteral("written"));
        }
        // Bits no field shows.
        if (mismatches.isEmpty()) {
            const auto [first, last] = device::Configuration::writtenRange(device::code::kConfigurationWrite);
            for (int i = first; i <= last; ++i) {
                const int got = (*back)[std::size_t(i)], want = sent[std::size_t(i)];
                if (got == want) continue;
                lines << QStringLiteral("байт %1: устройство %2, записано %3").arg(i).arg(hexByte(got), hexByte(want));
                mismatches << QJsonObject{{QStringLiteral("byte"), i}, {QStringLiteral("device"), got},
                                          {QStringLiteral("written"), want}};
            }
        }
        doc.insert(QStringLiteral("verified"), false);
        doc.insert(QStringLiteral("mismatches"), mismatches);
        c.out.result(kNotAsAsked, lines.join(QLatin1Char('\n')), doc);
        return kNotAsAsked;
    }

    QStringList lines{QStringLiteral("Конфигурация записана в устройство %1 и проверена чтением.").arg(c.options.deviceNumber)};
    QJsonArray changed;
    const QList<config::FieldDifference> changes = config::fieldDifferences(device, stored, false);
    for (const config::FieldDifference& d : changes) {
        lines << differenceLine(*d.field, d.left, QStringLiteral("было"), d.right, QStringLiteral("стало"));
        changed << differenceJson(*d.field, d.left, QStringLiteral("before"), d.right, QStringLiteral("after"));
    }
    if (changes.isEmpty()) lines << QStringLiteral("Изменений нет: устройство уже хранило эти настройки.");
    doc.insert(QStringLiteral("verified"), true);
    doc.insert(QStringLiteral("changed"), changed);
    c.out.result(kDone, lines.join(QLatin1Char('\n')), doc);
    return kDone;
}

int calibrateCommand(Context& c) {
    Waiter::End end{};
    const std::optional<RecordBytes> before = readConfiguration(c, &end);
    if (!before) return c.failed(end);
    if (c.waiter.interrupted()) return c.interrupted();
    const ConfigRecord device = ConfigRecord::decode(before->data());

    device::Calibration::Sums sums{};
    {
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
    if (c.waiter.interrupted()) return c.interrupted();
    const device::Calibration::Result result = device::Calibration::coefficients(sums, c.options.referenceVolts);
    if (result.badChannel >= 0) {
        c.out.failure(kNotAsAsked, QStringLiteral("refused"),
                      QStringLiteral("Калибровка отменена! Коэффициент %1 = %2 больше 65535: проверьте эталонное напряжение.")
                          .arg(QString::fromUtf8(kChannelNames[result.badChannel]))
                          .arg(result.badValue));
        return kNotAsAsked;
    }

    bool written = false;
    bool heldDifferently = false;
    std::optional<RecordBytes> back;
    {
        Connections on;
        on << QObject::connect(&c.core.configuration(), &device::Configuration::coefficientsWritten, &c.waiter,
                               [&] { written = true; })
           << QObject::connect(&c.core.configuration(), &device::Configuration::received, &c.waiter,
                               [&](const ConfigRecord&, const RecordBytes& bytes) {
                                   if (!written) return;
                                   back = bytes;
                                   c.waiter.done();
                               })
           << QObject::connect(&c.core.configuration(), &device::Configuration::heldDifferently, &c.waiter,
                               [&] { heldDifferently = true; });
        c.core.configuration().writeCoefficients(result.coefficients);
        end = c.waiter.wait();
    }
    if (end == Waiter::End::Interrupted && written)
        c.out.note(QStringLiteral("Устройство подтвердило запись коэффициентов; проверка чтением не выполнена."));
    if (end != Waiter::End::Done) return c.failed(end);

    const ConfigRecord after = ConfigRecord::decode(back->data());
    QList<std::pair<QString, QString>> rows;
    QJsonArray channels;
    const bool same = !heldDifferently;
    for (std::size_t i = 0; i < 7; ++i) {
        const bool ok = after.coefficients[i] == result.coefficients[i];
        rows.append({QString::fromUtf8(kChannelNames[i]),
                     QStringLiteral("%1 → %2").arg(device.coefficients[i]).arg(after.coefficients[i]) +
                         (ok ? QString() : QStringLiteral(" (записано %1)").arg(result.coefficients[i]))});
        channels << QJsonObject{{QStringLiteral("channel"), QString::fromUtf8(kChannelNames[i])},
                                {QStringLiteral("before"), int(device.coefficients[i])},
                                {QStringLiteral("after"), int(after.coefficients[i])},
                                {QStringLiteral("written"), int(result.coefficients[i])}};
    }
    const int code = same ? kDone : kNotAsAsked;
    const QString head = same ? QStringLiteral("Внимание! Калибровка завершена. Эталонное напряжение %1 В; "
                                               "коэффициенты до → после:")
                                    .arg(c.options.referenceVolts)
                              : QStringLiteral("Коэффициенты, считанные после записи, отличаются от записанных:");
    c.out.result(code, head + QLatin1Char('\n') + labelled(rows),
                 {{QStringLiteral("referenceVolts"), c.options.referenceVolts},
                  {QStringLiteral("verified"), same},
                  {QStringLiteral("coefficients"), channels}});
    return code;
}

}  // namespace cli
