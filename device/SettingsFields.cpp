/*
 * Describes every field of the configuration page once, each with a getter and usually a setter
 * into a ConfigRecord. From that table it builds what the rest of the program needs: the page's
 * specs, the values shown (numbers clamped into their ranges), a settings file, the record kept
 * after editing, the record made by loading a file over a device's record, display texts and
 * field-by-field differences. fields() builds the table once on first use, and every function
 * walks it in its fixed order.
 */
#include "SettingsFields.h"

#include <algorithm>
#include <functional>

#include "device/TextRules.h"
#include "link/FrameCodec.h"

namespace config {

namespace {

// A field with the way to its value in a record. `get` gives the value as the record holds
// it; `set` puts a value (already checked against the field) into a record.
struct Field {
    FieldSpec spec;
    // A getter reads a copy of the record: the accessors hand out mutable references, so they
    // cannot take the const record itself.
    std::function<QJsonValue(const ConfigRecord&)> get;
    std::function<void(ConfigRecord&, const QJsonValue&)> set;
};

// The speed field has no setter and is not loaded from a file; fieldDifferences() always skips it.
const QString kSpeedField = QStringLiteral("cb_speed");
// Delays travel in units of 20 ms.
constexpr int kDelayStepMs = 20;
// The protocol field may hold a code with no item; its value is then the bare number.
const QString kProtocolField = QStringLiteral("cb_uprotbus");
// The two radio buttons of one choice both read the same record flag, and neither has a setter.
const QString kIndependentField = QStringLiteral("rb_indko");
const QString kSequentialField = QStringLiteral("rb_poslko");

// Index 0 is the unused choice, so a record's input type n names items[n].
QStringList inputItems() {
    QStringList items{text::inputUnusedName()};
    for (const QString& name : text::inputTypeNames()) items << name;
    return items;
}

// The speed list follows frame::kSpeeds, so a speed code is an index into it.
QStringList speedItems() {
    QStringList items;
    for (std::int32_t baud : frame::kSpeeds) items << QString::number(baud);
    return items;
}

const QStringList& protocolItems() {
    // A bus protocol of 0 or 1 names one of these; any other value is unknown.
    static const QStringList items{QStringLiteral("ZORBUS"), QStringLiteral("ZORMBR")};
    return items;
}

FieldSpec spec(const QString& name, FieldSpec::Kind kind, const QString& caption) {
    FieldSpec s;
    s.name = name;
    s.kind = kind;
    s.caption = caption;
    return s;
}

// A field of an int member (a number or a list's index).
Field number(const QString& name, int min, int max, const QString& caption, std::function<int&(ConfigRecord&)> at,
             int step = 1) {
    // The range and step go to the page. The setter stores toInt() as given, and recordShown() and
    // settingsOver() do the clamping.
    FieldSpec s = spec(name, FieldSpec::Number, caption);
    s.min = min;
    s.max = max;
    s.step = step;
    return {s, [at](ConfigRecord r) { return QJsonValue(at(r)); },
            [at](ConfigRecord& r, const QJsonValue& v) { at(r) = v.toInt(); }};
}

// A check field: the getter gives the bool and the setter stores toBool().
Field check(const QString& name, const QString& caption, std::function<bool&(ConfigRecord&)> at) {
    return {spec(name, FieldSpec::Check, caption),
            [at](ConfigRecord r) { return QJsonValue(at(r)); },
            [at](ConfigRecord& r, const QJsonValue& v) { at(r) = v.toBool(); }};
}

Field text(const QString& name, const QString& caption, std::function<TextBytes&(ConfigRecord&)> at) {
    return {spec(name, FieldSpec::Text, caption),
            [at](ConfigRecord r) { return QJsonValue(textFromBytes(at(r))); },
            [at](ConfigRecord& r, const QJsonValue& v) {
                // A text that textToBytes rejects leaves the record's text as it was.
                if (const auto bytes = textToBytes(v.toString())) at(r) = *bytes;
            }};
}

// k 0 is the supply channel and 1..6 are the measuring channels. The value travels as the decimal
// text of the 16-bit coefficient, and a text that is not a number sets 0.
Field coefficient(int k, const QString& name, const QString& caption) {
    FieldSpec s = spec(name, FieldSpec::Text, caption);
    s.loaded = false;  // the coefficients belong to the device they were calibrated on
    return {s, [k](const ConfigRecord& r) { return QJsonValue(QString::number(r.coefficients[std::size_t(k)])); },
            [k](ConfigRecord& r, const QJsonValue& v) { r.coefficients[std::size_t(k)] = std::uint16_t(v.toString().toInt()); }};
}

// Order: for each input 1..4 its type, delay, inversion and two log flags. Then come the motor,
// the permission contact, the voltages, self-start and the limit voltage, followed by the radio
// pair, the two texts, the seven coefficients, the speed, the protocol, and the address and
// timing. fieldDifferences() reports in this order.
QList<Field> buildFields() {
    QList<Field> f;
    const QStringList types = inputItems();
    // Names are the control name plus the input's number, as in cb_tipko1..cb_tipko4.
    for (int n = 0; n < 4; ++n) {
        const QString k = QString::number(n + 1);
        const QString tab = QStringLiteral("КО %1: ").arg(n + 1);
        FieldSpec typeSpec = spec(QStringLiteral("cb_tipko") + k, FieldSpec::List, tab + QStringLiteral("Назначение контакта"));
        typeSpec.items = types;
        f << Field{typeSpec,
                   [n, types](const ConfigRecord& r) { return QJsonValue(types.value(r.inputs[std::size_t(n)].type)); },
                   [n, types](ConfigRecord& r, const QJsonValue& v) {
                       // A text not among the items stores -1, which the getter then shows as an
                       // empty text.
                       r.inputs[std::size_t(n)].type = int(types.indexOf(v.toString()));
                   }};
        // Delays step by 20 ms, so 100..500 offers 21 positions.
        f << number(QStringLiteral("sp_timko") + k, 100, 500, tab + QStringLiteral("Задержка сигнала., мС"),
                    [n](ConfigRecord& r) -> int& { return r.inputs[std::size_t(n)].delayMs; }, kDelayStepMs)
          << check(QStringLiteral("chb_iko") + k, tab + QStringLiteral("Инвертировать сигнал"),
                   [n](ConfigRecord& r) -> bool& { return r.inputs[std::size_t(n)].inverted; })
          << check(QStringLiteral("chb_pdyko") + k, tab + QStringLiteral("Запись в протокол при вкл. двиг."),
                   [n](ConfigRecord& r) -> bool& { return r.inputs[std::size_t(n)].logOn; })
          << check(QStringLiteral("chb_pdnko") + k, tab + QStringLiteral("Запись в протокол при выкл. двиг."),
                   [n](ConfigRecord& r) -> bool& { return r.inputs[std::size_t(n)].logOff; });
    }
    const QString motor = QStringLiteral("Двигатель: ");
    const QString contact = QStringLiteral("Контакт разр.: ");
    const QString voltage = QStringLiteral("Контроль напряж.: ");
    const QString selfStart = QStringLiteral("Парамметры самозапуска: ");
    const QString control = QStringLiteral("Парамметры контроля КО: ");
    f << number(QStringLiteral("sp_timdvig"), 20, 200, motor + QStringLiteral("Задер., мС"),
                [](ConfigRecord& r) -> int& { return r.motorDelayMs; }, kDelayStepMs)
      << check(QStringLiteral("chb_idvig"), motor + QStringLiteral("Инвертировать"),
               [](ConfigRecord& r) -> bool& { return r.motorInverted; })
      << number(QStringLiteral("sp_timraz"), 20, 500, contact + QStringLiteral("Задержка сигнала., мС"),
                [](ConfigRecord& r) -> int& { return r.permissionDelayMs; }, kDelayStepMs)
      << check(QStringLiteral("chb_iraz"), contact + QStringLiteral("Инвертировать"),
               [](ConfigRecord& r) -> bool& { return r.permissionInverted; })
      << check(QStringLiteral("chb_yraz"), contact + QStringLiteral("Используется"),
               [](ConfigRecord& r) -> bool& { return r.permissionInUse; })
      << check(QStringLiteral("chb_pdyraz"), contact + QStringLiteral("Запись в протокол при вкл. двиг."),
               [](ConfigRecord& r) -> bool& { return r.permissionLogOn; })
      << check(QStringLiteral("chb_pdnraz"), contact + QStringLiteral("Запись в протокол при выкл. двиг."),
               [](ConfigRecord& r) -> bool& { return r.permissionLogOff; })
      << number(QStringLiteral("sp_unorma"), 170, 240, voltage + QStringLiteral("Uнорма, В"),
                [](ConfigRecord& r) -> int& { return r.normalVoltage; })
      << number(QStringLiteral("sp_timun"), 20, 1000, voltage + QStringLiteral("Задержка контроля Uнорма, мС"),
                [](ConfigRecord& r) -> int& { return r.normalDelayMs; }, kDelayStepMs)
      << number(QStringLiteral("sp_ukrit"), 140, 200, voltage + QStringLiteral("Uкрит., В"),
                [](ConfigRecord& r) -> int& { return r.criticalVoltage; })
      << number(QStringLiteral("sp_timuk"), 20, 1000, voltage + QStringLiteral("Задержка контроля Uкрит., мС"),
                [](ConfigRecord& r) -> int& { return r.criticalDelayMs; }, kDelayStepMs)
      << check(QStringLiteral("chb_pdyun"), voltage + QStringLiteral("Запись в протокол: Uнорма при вкл. двиг."),
               [](ConfigRecord& r) -> bool& { return r.normalLogOn; })
      << check(QStringLiteral("chb_pdnun"), voltage + QStringLiteral("Запись в протокол: Uнорма при выкл. двиг."),
               [](ConfigRecord& r) -> bool& { return r.normalLogOff; })
      << check(QStringLiteral("chb_pdyuk"), voltage + QStringLiteral("Запись в протокол: Uкрит. при вкл. двиг."),
               [](ConfigRecord& r) -> bool& { return r.criticalLogOn; })
      << check(QStringLiteral("chb_pdnuk"), voltage + QStringLiteral("Запись в протокол: Uкрит. при выкл. двиг."),
               [](ConfigRecord& r) -> bool& { return r.criticalLogOff; })
      << number(QStringLiteral("sp_timzs"), 0, 55, selfStart + QStringLiteral("Задержка времени, Сек"),
                [](ConfigRecord& r) -> int& { return r.selfStartDelayS; })
      << number(QStringLiteral("sp_timrs"), 5, 60, selfStart + QStringLiteral("Время разрешения, Сек"),
                [](ConfigRecord& r) -> int& { return r.selfStartPermissionS; })
      << check(QStringLiteral("chb_samoz"), selfStart + QStringLiteral("Разрешение самозапуска"),
               [](ConfigRecord& r) -> bool& { return r.selfStart; })
      << number(QStringLiteral("sp_uko"), 125, 170, control + QStringLiteral("Uпредельное, В"),
                [](ConfigRecord& r) -> int& { return r.limitVoltage; });
    // The two buttons of one choice: settingsOver() puts them into a record together.
    f << Field{spec(kIndependentField, FieldSpec::Check, control + QStringLiteral("Независимый контроль")),
               [](const ConfigRecord& r) { return QJsonValue(r.independentControl); }, {}}
      << Field{spec(kSequentialField, FieldSpec::Check, control + QStringLiteral("Последоват. контроль")),
               [](const ConfigRecord& r) { return QJsonValue(!r.independentControl); }, {}};
    f << text(QStringLiteral("tipo_text"), QStringLiteral("Тип оборудования"),
              [](ConfigRecord& r) -> TextBytes& { return r.equipmentType; })
      << text(QStringLiteral("oust_text"), QStringLiteral("Объек/установка"),
              [](ConfigRecord& r) -> TextBytes& { return r.installation; });
    f << coefficient(0, QStringLiteral("st_kup"), QStringLiteral("Калибровка: Uкп"));
    for (int k = 1; k <= 6; ++k)
        f << coefficient(k, QStringLiteral("st_ku%1").arg(k), QStringLiteral("Калибровка: UК%1").arg(k));

    FieldSpec speed = spec(kSpeedField, FieldSpec::List, QStringLiteral("Скорость, бод/сек"));
    speed.items = speedItems();
    speed.loaded = false;  // the connected device's own speed
    f << Field{speed,
               [items = speed.items](const ConfigRecord& r) {
                   // A speed code outside 0..10 shows item 5.
                   return QJsonValue(items.value(r.speedCode <= 10 && r.speedCode >= 0 ? r.speedCode : 5));
               },
               {}};
    FieldSpec protocol = spec(kProtocolField, FieldSpec::List, QStringLiteral("Протокол"));
    protocol.items = protocolItems();
    protocol.mayBeUnknown = true;
    f << Field{protocol,
               [](const ConfigRecord& r) {
                   // An unknown code such as 7 gives the number 7. fieldsShown() turns it into
                   // null, while fieldValue() keeps it, and fieldText() then shows "неизвестен
                   // (7)".
                   return r.busProtocol == 0 || r.busProtocol == 1 ? QJsonValue(protocolItems()[r.busProtocol])
                                                                   : QJsonValue(r.busProtocol);
               },
               [](ConfigRecord& r, const QJsonValue& v) { r.busProtocol = int(protocolItems().indexOf(v.toString())); }};
    f << number(QStringLiteral("sp_uaddr"), 1, 247, QStringLiteral("Адрес"), [](ConfigRecord& r) -> int& { return r.address; })
      << number(QStringLiteral("sp_utb"), 3, 200, QStringLiteral("Tb, мСек"), [](ConfigRecord& r) -> int& { return r.silenceMs; })
      << number(QStringLiteral("sp_ute"), 2, 99, QStringLiteral("Te, мСек"), [](ConfigRecord& r) -> int& { return r.endMs; });
    return f;
}

const QList<Field>& fields() {
    // Built once, on the first call; every later call returns the same list.
    static const QList<Field> all = buildFields();
    return all;
}

// A device text without the spaces that pad it to 16 bytes.
QString trimmedRight(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

// Matches by name, so any spec carrying a field's name works, not only one taken from
// pageFields().
const Field* fieldOf(const FieldSpec& spec) {
    for (const Field& f : fields())
        if (f.spec.name == spec.name) return &f;
    return nullptr;
}

}  // namespace

const QList<FieldSpec>& pageFields() {
    // Same order as fields(). The list is built once, so pointers into it stay valid from then on,
    // as pageField() and fieldDifferences() rely on.
    static const QList<FieldSpec> specs = [] {
        QList<FieldSpec> s;
        for (const Field& f : fields()) s << f.spec;
        return s;
    }();
    return specs;
}

const FieldSpec* pageField(const QString& name) {
    for (const FieldSpec& s : pageFields())
        if (s.name == name) return &s;
    return nullptr;
}

QJsonValue fieldValue(const ConfigRecord& record, const FieldSpec& field) {
    const Field* f = fieldOf(field);
    // A name no field has gives Undefined.
    return f ? f->get(record) : QJsonValue(QJsonValue::Undefined);
}

// Clears the speed code, which fieldsShown() sets separately, and clamps every number into its
// range. An Uнорма of 250 becomes 240, the top of 170..240.
ConfigRecord recordShown(const ConfigRecord& received) {
    ConfigRecord r = received;
    r.speedCode = 0;
    for (const Field& f : fields()) {
        if (f.spec.kind != FieldSpec::Number) continue;
        f.set(r, std::clamp(f.get(r).toInt(), f.spec.min, f.spec.max));
    }
    return r;
}

QJsonObject fieldsShown(const ConfigRecord& received, int speedCode) {
    ConfigRecord r = recordShown(received);
    r.speedCode = speedCode;
    QJsonObject shown;
    for (const Field& f : fields()) {
        QJsonValue v = f.get(r);
        // A list value that is not a text, such as an unknown protocol, is shown as null.
        if (f.spec.kind == FieldSpec::List && !v.isString()) v = QJsonValue(QJsonValue::Null);
        shown.insert(f.spec.name, v);
    }
    return shown;
}

QByteArray settingsFileOf(const RecordBytes& bytes, const SettingsOrigin& origin) {
    // The record as the unit sent it (byte 0, its speed, is the write's sub-code in a file);
    // the fields as the page shows it.
    RecordBytes kept = bytes;
    // Byte 0 of the received bytes is the unit's speed code, which goes into the fields. The
    // stored record carries 0 there, the configuration write's sub-code.
    kept[0] = 0;
    return writeSettings(fieldsShown(ConfigRecord::decode(bytes.data()), bytes[0]), kept, origin);
}

RecordBytes recordToKeep(const RecordBytes& received, const QJsonObject& shown, const ConfigRecord& fieldsRecord) {
    // Fields that still show what the unit sent keep its bytes whole, bits no field shows too.
    const RecordBytes asShown = recordShown(ConfigRecord::decode(received.data())).encode();
    const RecordBytes fromFields = fieldsRecord.encode();
    // Byte 0, which holds the speed, is left out of the comparison. When the fields are unchanged
    // the encodings match from byte 1 on, and the unit's own bytes are kept whole, including
    // numbers beyond their ranges.
    if (std::equal(asShown.begin() + 1, asShown.end(), fromFields.begin() + 1)) {
        RecordBytes kept = received;
        kept[0] = 0;
        return kept;
    }
    Settings s;
    s.fields = shown;
    s.record = received;
    // Otherwise the shown fields are put over the fields' record, with the received bytes behind
    // them, so a clamped number left at its bound keeps the unit's value.
    return settingsOver(fieldsRecord, s).encode();
}

ConfigRecord settingsOver(const ConfigRecord& device, const Settings& settings) {
    // Starting from the clamped device record means fields absent from the file keep the device's
    // shown values.
    ConfigRecord r = recordShown(device);
    // A number the fields show at a bound of its range stands for the value the record
    // keeps beyond it (the unit held it so): the record's value is the one put back.
    const ConfigRecord kept = ConfigRecord::decode(settings.record.data());
    for (const Field& f : fields()) {
        // Skips the coefficients and the speed, which are not loaded, and the radio pair, which
        // has no setter.
        if (!f.spec.loaded || !f.set) continue;
        const QJsonValue v = settings.fields.value(f.spec.name);
        if (v.isUndefined()) continue;
        if (f.spec.name == kProtocolField && v.isNull()) {
            // A null protocol, an unknown code when the file was written, puts back byte 65 of the
            // settings' record as it is.
            r.busProtocol = settings.record[65];
        } else if (f.spec.kind == FieldSpec::Number) {
            const int exact = f.get(kept).toInt();
            // With sp_unorma 170..240 and 250 in the settings' record, a file value of 240 puts
            // 250 back, while 230 is taken as given.
            f.set(r, std::clamp(exact, f.spec.min, f.spec.max) == v.toInt() ? QJsonValue(exact) : v);
        } else {
            f.set(r, v);
        }
    }
    // A radio button that is checked cannot be unchecked by itself, only by checking the
    // other: "independent" holds when the file checks it alone, "sequential" as soon as the
    // file checks that one, and with neither checked the page keeps what it showed.
    const bool independent = settings.fields.value(kIndependentField).toBool();
    const bool sequential = settings.fields.value(kSequentialField).toBool();
    // When the file checks both buttons, the sequential choice wins.
    if (sequential) r.independentControl = false;
    else if (independent) r.independentControl = true;
    return r;
}

QString fieldText(const FieldSpec& field, const QJsonValue& value) {
    switch (field.kind) {
    case FieldSpec::Check:
        return value.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    case FieldSpec::Number:
        // toInteger() reads the number as a 64-bit integer.
        return QString::number(value.toInteger());
    case FieldSpec::List:
        if (value.isString()) return value.toString();
        if (value.isNull()) return QStringLiteral("неизвестен");
        return QStringLiteral("неизвестен (%1)").arg(value.toInt());
    case FieldSpec::Text:
        // A Text field that is not loaded is a coefficient, shown as its bare number.
        if (!field.loaded) return value.toString();  // a coefficient
        // A device text is shown with its padding trimmed, between «».
        return QStringLiteral("«%1»").arg(trimmedRight(value.toString()));
    }
    return value.toString();
}

QList<FieldDifference> fieldDifferences(const ConfigRecord& left, const ConfigRecord& right, bool loadedOnly) {
    QList<FieldDifference> out;
    for (const Field& f : fields()) {
        // The speed is always skipped; with loadedOnly the coefficients are left out too.
        if (f.spec.name == kSpeedField || (loadedOnly && !f.spec.loaded)) continue;
        const QJsonValue a = f.get(left), b = f.get(right);
        // Each difference points to the page's spec. A change of the independent or sequential
        // choice shows as two differences, one for each button.
        if (a != b) out << FieldDifference{pageField(f.spec.name), a, b};
    }
    return out;
}

}  // namespace config
