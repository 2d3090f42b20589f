/*
 * Writes a device's configuration as an indented JSON settings document and reads such a document
 * back, checking it against a list of field specs. writeSettings puts the fields, the record as
 * hex and where the settings came from into one object. readSettings refuses the document at the
 * first problem, in this order: not a JSON object, wrong format, version outside
 * 1…kSettingsVersion, a malformed record, a missing "fields" object, then the first loaded field
 * that fails checkField, in the specs' order. readSettingsFile adds the guards for the path and
 * the size limit, and settingsNotLoaded words a refusal for the user.
 */
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

#include "Version.h"

namespace config {

QByteArray writeSettings(const QJsonObject& fields, const RecordBytes& record, const SettingsOrigin& origin) {
    // "record" is the kRecordSize bytes as lowercase hex, which is the form readSettings compares
    // against. An empty firmware text is written as null rather than as an empty string.
    QJsonObject doc{
        {QStringLiteral("format"), kSettingsFormat},
        {QStringLiteral("version"), kSettingsVersion},
        {QStringLiteral("device"), origin.device},
        {QStringLiteral("firmware"), origin.firmware.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(origin.firmware)},
        {QStringLiteral("program"), QStringLiteral(TIRMA2_VERSION)},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("record"),
         QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(record.data()), kRecordSize).toHex())},
    };
    if (origin.time.isValid()) {
        // The local time with its offset from UTC written out, so that it reads the same anywhere.
        const QDateTime local = origin.time.toLocalTime();
        // local time is moved to its own offset so that the ISO text carries that offset. For
        // example, 07:00 UTC on a PC at +3 hours gives "utc" 07:00:00Z and "local" 10:00:00+03:00.
        doc.insert(QStringLiteral("time"),
                   QJsonObject{{QStringLiteral("utc"), origin.time.toUTC().toString(Qt::ISODate)},
                               {QStringLiteral("local"), local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate)}});
    }
    // "action" appears only for a history entry. It is absent otherwise, not empty.
    if (!origin.action.isEmpty()) doc.insert(QStringLiteral("action"), origin.action);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

namespace {

// What is wrong with `value` for `spec`, or an empty string.
QString checkField(const FieldSpec& spec, const QJsonValue& value) {
    // a key absent from "fields" is undefined, unlike an explicit null, which only a List field
    // with mayBeUnknown accepts.
    if (value.isUndefined()) return QStringLiteral("поля нет в файле");
    switch (spec.kind) {
    case FieldSpec::Number: {
        // non-numbers get the default but are refused by isDouble() on the next line; trunc
        // rejects fractions such as 1.5.
        const double d = value.toDouble(-1e18);
        // A JSON number may be far beyond any integer type: it is looked at as a double.
        if (!value.isDouble() || d != std::trunc(d)) return QStringLiteral("нужно целое число");
        if (d < spec.min || d > spec.max) {
            // qint64 cannot hold values of 9e18 and beyond, so those are printed as a double with
            // no decimals instead.
            const QString shown = std::abs(d) < 9e18 ? QString::number(qint64(d)) : QString::number(d, 'f', 0);
            return QStringLiteral("значение %1 вне диапазона %2…%3").arg(shown).arg(spec.min).arg(spec.max);
        }
        // the range check above keeps d within int, so int(d) is exact. For step 20 and v = 130:
        // below = 120, above = 140, and the message names "120 и 140".
        if (const int v = int(d); v % spec.step != 0) {
            // The device keeps such a value in units of the step: name what it can hold.
            const int below = v - v % spec.step, above = below + spec.step;
            QStringList nearest;
            // a neighbour outside the range is left out. With max 130 in the example, only 120 is
            // named.
            if (below >= spec.min) nearest << QString::number(below);
            if (above <= spec.max) nearest << QString::number(above);
            return QStringLiteral("«%1»: значение %2 устройство не хранит, оно хранит значения с шагом %3; ближайшие: %4")
                .arg(spec.caption)
                .arg(v)
                .arg(spec.step)
                .arg(nearest.join(QStringLiteral(" и ")));
        }
        return {};
    }
    case FieldSpec::Check:
        return value.isBool() ? QString() : QStringLiteral("нужно true или false");
    case FieldSpec::List:
        if (value.isNull() && spec.mayBeUnknown) return {};
        // the item must match one of the spec's items exactly.
        if (!value.isString() || !spec.items.contains(value.toString()))
            return QStringLiteral("нужен один из пунктов: %1").arg(spec.items.join(QStringLiteral(", ")));
        return {};
    case FieldSpec::Text: {
        if (!value.isString()) return QStringLiteral("нужен текст");
        const QString text = value.toString();
        // length is counted in QChars against kTextSize, before each character is checked with
        // canSend.
        if (text.size() > kTextSize) return QStringLiteral("текст длиннее %1 символов").arg(kTextSize);
        for (const QChar c : text) {
            if (!canSend(c))
                return QStringLiteral("символ «%1» не передаётся устройству (его нет в кодировке Windows-1251)")
                    .arg(c.isNull() ? QStringLiteral("\\u0000") : QString(c));
        }
        return {};
    }
    }
    return {};
}

}  // namespace

SettingsResult readSettings(const QByteArray& content, const QList<FieldSpec>& specs) {
    // every failure yields no settings, only the reason.
    auto fail = [](const QString& why) { return SettingsResult{std::nullopt, why}; };
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(content, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("это не файл настроек ТИРМА-2 (не документ JSON)"));
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != kSettingsFormat)
        return fail(QStringLiteral("это не файл настроек ТИРМА-2 (нет формата «%1»)").arg(kSettingsFormat));
    // Version 2 adds only where the settings came from, which reading ignores.
    const int version = root.value(QStringLiteral("version")).toInt(-1);
    if (version < 1 || version > kSettingsVersion)
        return fail(QStringLiteral("неизвестная версия файла (программа читает версии 1…%1)").arg(kSettingsVersion));

    const QByteArray hex = root.value(QStringLiteral("record")).toString().toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    // fromHex skips characters that are not hex digits, so re-encoding and comparing with the
    // lowercased input catches them. Uppercase hex still passes.
    if (bytes.size() != kRecordSize || bytes.toHex() != hex.toLower())
        return fail(QStringLiteral("поле record: нужны %1 байт в шестнадцатеричном виде").arg(kRecordSize));

    const QJsonValue fieldsValue = root.value(QStringLiteral("fields"));
    if (!fieldsValue.isObject()) return fail(QStringLiteral("нет полей (fields)"));
    const QJsonObject fields = fieldsValue.toObject();
    Settings s;
    // walking the specs in the page's order makes the reported error the first bad field as the
    // page lists it.
    for (const FieldSpec& spec : specs) {
        const QJsonValue value = fields.value(spec.name);
        // an unloaded field never makes the file fail. A value that fails its check is simply not
        // put into kept.
        if (!spec.loaded) {
            if (checkField(spec, value).isEmpty()) s.kept.insert(spec.name, value);
            continue;
        }
        if (const QString why = checkField(spec, value); !why.isEmpty())
            return fail(QStringLiteral("поле %1: %2").arg(spec.name, why));
        s.fields.insert(spec.name, value);
    }
    // the size check above guarantees exactly kRecordSize bytes to copy.
    std::copy(bytes.cbegin(), bytes.cend(), s.record.begin());
    return {s, QString()};
}

SettingsResult readSettingsFile(const QString& path, const QList<FieldSpec>& specs) {
    // A pipe or a device would block the reading or never end it.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        return {std::nullopt, info.isDir() ? QStringLiteral("это папка")
                                           : QStringLiteral("это не обычный файл (устройство или канал)")};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, file.errorString()};
    // at most 1 MiB is read; only that prefix is parsed.
    return readSettings(file.read(1 << 20), specs);
}

QString settingsNotLoaded(const QString& path, const QString& why) {
    // the path is shown with the platform's separators.
    return QStringLiteral("Файл настроек %1 не загружен: %2.").arg(QDir::toNativeSeparators(path), why);
}

}  // namespace config
