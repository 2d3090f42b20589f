/*
 * Keeps the page's configuration controls and the device's configuration record in step. record()
 * reads every control into a ConfigRecord, while show() and load() push a received record or a
 * settings file's fields back through setFields. shown() turns the controls into a JSON object
 * keyed by object name. updateMarks compares that object with the one built from the last received
 * record and marks each differing control through dynamic properties that remember its earlier
 * hint and description. received_ and loaded_ keep the raw bytes of the device's last record and
 * of the last loaded file, and recordOver lays the fields over one of them through recordToKeep.
 */
#include "ConfigFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolTip>
#include <QValidator>

#include "device/SettingsFields.h"
#include "frameworks/widgets/Controls.h"

namespace config {

namespace {
// A field marked as differing from the unit, and the hint it had before the mark.
const char* const kMarkedProperty = "tirma2MarkedChange";
// Both properties are written only when a field first becomes marked, so unmarking restores the
// hint and description the field had before, however many updates came in between.
const char* const kHintProperty = "tirma2HintBeforeMark";
const char* const kDescriptionProperty = "tirma2DescriptionBeforeMark";
}  // namespace

// Base 10 only: "0x10" or "12a" give nullopt, as does empty text or a number beyond int, since
// QString::toInt reports failure through `ok` and the zero it returns is then dropped.
std::optional<int> decimal(const QString& text) {
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

namespace {

// Refuses, as the user types or pastes, what the device's 16 text bytes cannot carry, and
// remembers why.
class SendableText final : public QValidator {
public:
    using QValidator::QValidator;
    // Mutable because validate() is const. It holds the message of the latest refusal, which
    // guardText's inputRejected handler shows.
    mutable QString refusal;
    // Characters are checked before length, so an overlong text that also holds an unsendable
    // character reports the encoding. Returning Invalid rather than Intermediate makes QLineEdit
    // keep the text it had, so a refused paste leaves the field unchanged.
    State validate(QString& text, int&) const override {
        for (const QChar c : text) {
            if (canSend(c)) continue;
            refusal = QStringLiteral("Символ «%1» нельзя передать в устройство: его нет в кодировке Windows-1251.")
                          .arg(c.isNull() ? QStringLiteral("\\u0000") : QString(c));
            return Invalid;
        }
        if (text.size() > kTextSize) {
            refusal = QStringLiteral("Не более %1 символов.").arg(kTextSize);
            return Invalid;
        }
        return Acceptable;
    }
};

// For text that passed the validator, the first textToBytes call succeeds. Otherwise only the
// characters canSend accepts are kept, up to kTextSize of them. For example, with a limit of 16, a
// text of 20 sendable characters keeps its first 16.
TextBytes sendable(const QString& text) {
    if (const auto bytes = textToBytes(text)) return *bytes;
    // The field's validator lets nothing else in; a text set around it loses what cannot go.
    QString kept;
    for (const QChar c : text)
        if (kept.size() < kTextSize && canSend(c)) kept += c;
    return *textToBytes(kept);
}

}  // namespace

// Both equipment texts get their validator before any signal is connected.
ConfigFields::ConfigFields(const PageWidgets& widgets, QObject* parent) : QObject(parent), w_(widgets) {
    guardText(w_.tipo_text);
    guardText(w_.oust_text);
    // A protocol the user picks replaces an unknown one received.
    connect(w_.cb_uprotbus, &QComboBox::activated, this, [this](int item) { showProtocol(item); });
    // Every change of a field shows at once whether it now differs from the unit.
    for (QWidget* w : recordFields()) {
        if (w == w_.cb_speed) continue;  // the unit's speed has a change of its own
        // The signals listed also fire when code sets a value, not only when the user edits it.
        // That is why setFields raises settingFields_ while it works. SpinEdit is tried first so
        // that it is caught by its own signal.
        if (auto* sp = qobject_cast<SpinEdit*>(w)) connect(sp, &SpinEdit::editTextChanged, this, &ConfigFields::updateMarks);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            connect(c, &QComboBox::currentIndexChanged, this, &ConfigFields::updateMarks);
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) connect(b, &QAbstractButton::toggled, this, &ConfigFields::updateMarks);
        else if (auto* e = qobject_cast<QLineEdit*>(w)) connect(e, &QLineEdit::textChanged, this, &ConfigFields::updateMarks);
    }
}

void ConfigFields::updateMarks() {
    // Nothing is marked while setFields is part way through, since it calls updateMarks once at
    // its end. Nothing is marked before any device record has been shown either, so a file loaded
    // with no record received marks no field.
    if (settingFields_ || !received_) return;
    // `held` is built from the received bytes by fieldsShown, in the same JSON form shown() gives.
    // Values therefore compare like for like: integers, booleans, texts, and combo boxes by item
    // text.
    const ConfigRecord unit = ConfigRecord::decode(received_->data());
    const QJsonObject held = fieldsShown(unit, unit.speedCode);
    const QJsonObject now = shown();
    for (QWidget* w : recordFields()) {
        if (w == w_.cb_speed) continue;
        const QString name = w->objectName();
        const bool differs = now.value(name) != held.value(name);
        const bool marked = w->property(kMarkedProperty).toBool();
        // A field that neither differs nor was marked is left untouched, keeping its own style,
        // hint and description.
        if (!differs && !marked) continue;
        if (!marked) {
            w->setProperty(kHintProperty, w->toolTip());
            w->setProperty(kDescriptionProperty, w->accessibleDescription());
        }
        if (differs) {
            const FieldSpec* spec = pageField(name);
            // Fields with a FieldSpec show the unit's value as fieldText formats it. Any other
            // field falls back to its JSON value as a string.
            const QString unitValue = spec ? fieldText(*spec, fieldValue(unit, *spec)) : held.value(name).toVariant().toString();
            // A mark that survives every style: the field's background, and its hint naming
            // what the unit holds.
            w->setStyleSheet(QStringLiteral("background-color: #fff1a8;"));
            const QString before = w->property(kHintProperty).toString();
            const QString mark = QStringLiteral("Изменено: в устройстве %1").arg(unitValue);
            w->setToolTip((before.isEmpty() ? QString() : before + QLatin1Char('\n')) + mark);
            // A screen reader hears it too.
            const QString described = w->property(kDescriptionProperty).toString();
            w->setAccessibleDescription((described.isEmpty() ? QString() : described + QStringLiteral("; ")) + mark);
        } else {
            // Unmarking clears the whole style sheet and puts back the hint and description saved
            // when the mark was first set.
            w->setStyleSheet(QString());
            w->setToolTip(w->property(kHintProperty).toString());
            w->setAccessibleDescription(w->property(kDescriptionProperty).toString());
        }
        // The property stores the current state for the next call and for markedFields.
        w->setProperty(kMarkedProperty, differs);
    }
}

// Reports each field whose mark property is true, in recordFields order. updateMarks skips
// cb_speed, so cb_speed is never set there and never listed.
QStringList ConfigFields::markedFields() const {
    QStringList names;
    for (QWidget* w : recordFields())
        if (w->property(kMarkedProperty).toBool()) names << w->objectName();
    return names;
}

// The validator is parented to the field, so it lives as long as the field does. inputRejected
// fires both when the validator refuses and when setMaxLength blocks a key. In the second case
// validator->refusal may be left over from an earlier refusal, which is why a text already at
// kTextSize or more gets the length message. textEdited clears the refusal once an edit is
// accepted.
void ConfigFields::guardText(QLineEdit* field) {
    auto* validator = new SendableText(field);
    field->setValidator(validator);
    connect(field, &QLineEdit::inputRejected, this, [this, field, validator] {
        textRefusal_ = field->text().size() >= kTextSize ? QStringLiteral("Не более %1 символов.").arg(kTextSize)
                                                          : validator->refusal;
        QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), textRefusal_, field);
    });
    connect(field, &QLineEdit::textEdited, this, [this] { textRefusal_.clear(); });
}

// speedCode is always 0 here. The device's speed is not taken from the fields, and recordOver sets
// it to 0 again.
ConfigRecord ConfigFields::record() const {
    ConfigRecord r;
    r.speedCode = 0;
    r.limitVoltage = w_.sp_uko->readValue();
    for (int n = 0; n < 4; ++n) {
        InputSettings& in = r.inputs[n];
        // A list with no item chosen is not "НЕТ": such an input counts as in use, type code 0.
        const int item = w_.cb_tipko[n]->currentIndex();
        in.type = item < 0 ? kStop1 : item;
        in.delayMs = w_.sp_timko[n]->readValue();
        in.inverted = w_.chb_iko[n]->isChecked();
        in.logOn = w_.chb_pdyko[n]->isChecked();
        in.logOff = w_.chb_pdnko[n]->isChecked();
    }
    r.motorDelayMs = w_.sp_timdvig->readValue();
    r.motorInverted = w_.chb_idvig->isChecked();
    r.permissionDelayMs = w_.sp_timraz->readValue();
    r.permissionInverted = w_.chb_iraz->isChecked();
    r.permissionInUse = w_.chb_yraz->isChecked();
    r.permissionLogOn = w_.chb_pdyraz->isChecked();
    r.permissionLogOff = w_.chb_pdnraz->isChecked();
    r.normalVoltage = w_.sp_unorma->readValue();
    r.normalDelayMs = w_.sp_timun->readValue();
    r.normalLogOn = w_.chb_pdyun->isChecked();
    r.normalLogOff = w_.chb_pdnun->isChecked();
    r.criticalVoltage = w_.sp_ukrit->readValue();
    r.criticalDelayMs = w_.sp_timuk->readValue();
    r.criticalLogOn = w_.chb_pdyuk->isChecked();
    r.criticalLogOff = w_.chb_pdnuk->isChecked();
    r.selfStartDelayS = w_.sp_timzs->readValue();
    r.selfStartPermissionS = w_.sp_timrs->readValue();
    r.selfStart = w_.chb_samoz->isChecked();
    r.independentControl = w_.rb_indko->isChecked();
    const std::array<QLineEdit*, 7> coefficients = coefficientFields();
    // Text that is not decimal becomes 0. The cast keeps only the low 16 bits, so 70000 would
    // become 4464. onWriteClicked refuses such values before a write.
    for (int i = 0; i < 7; ++i) r.coefficients[i] = std::uint16_t(decimal(coefficients[i]->text()).value_or(0));
    r.equipmentType = sendable(w_.tipo_text->text());
    r.installation = sendable(w_.oust_text->text());
    // A received protocol no item shows is sent back as it came until the user picks an item. With
    // no item chosen and none unknown, index -1 becomes 0.
    r.busProtocol = unknownProtocol_ ? *unknownProtocol_ : std::max(0, w_.cb_uprotbus->currentIndex());
    r.address = w_.sp_uaddr->readValue();
    r.silenceMs = w_.sp_utb->readValue();
    r.endMs = w_.sp_ute->readValue();
    return r;
}

// Resetting loaded_ means later writes and comparisons stop using the file's record. received_
// keeps the bytes that updateMarks and exactRecord use.
void ConfigFields::show(const ConfigRecord& r) {
    loaded_.reset();
    received_ = r.encode();
    // The device's speed has a list of its own, set by the page from the answer.
    QJsonObject fields = fieldsShown(r, r.speedCode);
    fields.remove(QStringLiteral("cb_speed"));
    setFields(fields, r.busProtocol);
}

// Codes 0 and 1 are the two items of cb_uprotbus. Any other code is kept in unknownProtocol_ and
// shown as placeholder text with no item chosen.
void ConfigFields::showProtocol(int code) {
    QComboBox* list = w_.cb_uprotbus;
    if (code == 0 || code == 1) {
        unknownProtocol_.reset();
        list->setCurrentIndex(code);
        list->setAccessibleDescription(QString());
        return;
    }
    unknownProtocol_ = std::uint8_t(code);
    const QString unknown = QStringLiteral("неизвестен (%1)").arg(code);
    list->setPlaceholderText(unknown);
    list->setAccessibleDescription(unknown);
    list->setCurrentIndex(-1);
}

// This order is shared by shown(), setFields, updateMarks and markedFields. Each widget's
// objectName is its key in the JSON object.
QList<QWidget*> ConfigFields::recordFields() const {
    QList<QWidget*> f;
    for (int n = 0; n < 4; ++n) f << w_.cb_tipko[n] << w_.sp_timko[n] << w_.chb_iko[n] << w_.chb_pdyko[n] << w_.chb_pdnko[n];
    f << w_.sp_timdvig << w_.chb_idvig << w_.sp_timraz << w_.chb_iraz << w_.chb_yraz << w_.chb_pdyraz << w_.chb_pdnraz
      << w_.sp_unorma << w_.sp_timun << w_.sp_ukrit << w_.sp_timuk << w_.chb_pdyun << w_.chb_pdnun << w_.chb_pdyuk
      << w_.chb_pdnuk << w_.sp_timzs << w_.sp_timrs << w_.chb_samoz << w_.sp_uko << w_.rb_indko << w_.rb_poslko
      << w_.tipo_text << w_.oust_text;
    for (QLineEdit* k : coefficientFields()) f << k;
    f << w_.cb_speed << w_.cb_uprotbus << w_.sp_uaddr << w_.sp_utb << w_.sp_ute;
    return f;
}

// st_kup comes first, then st_ku[0] to st_ku[5], matching the coefficients array of ConfigRecord
// index for index.
std::array<QLineEdit*, 7> ConfigFields::coefficientFields() const {
    return {w_.st_kup, w_.st_ku[0], w_.st_ku[1], w_.st_ku[2], w_.st_ku[3], w_.st_ku[4], w_.st_ku[5]};
}

QList<FieldSpec> ConfigFields::specs() const { return pageFields(); }

// A combo box stores its item text, not its index, and stores null when no item is chosen.
// setFields reads that null on cb_uprotbus as "show protocolCode".
QJsonObject ConfigFields::shown() const {
    QJsonObject fields;
    for (QWidget* w : recordFields()) {
        QJsonValue v;
        if (auto* s = qobject_cast<SpinEdit*>(w)) v = s->readValue();
        else if (auto* c = qobject_cast<QComboBox*>(w)) v = c->currentIndex() < 0 ? QJsonValue() : QJsonValue(c->currentText());
        else if (auto* b = qobject_cast<QAbstractButton*>(w)) v = b->isChecked();
        else if (auto* e = qobject_cast<QLineEdit*>(w)) v = e->text();
        fields.insert(w->objectName(), v);
    }
    return fields;
}

// Byte 65 of the file's record gives the protocol code used when the file's cb_uprotbus entry is
// null. loaded_ is set only after the fields are filled.
void ConfigFields::load(const Settings& s) {
    setFields(s.fields, s.record[65]);
    loaded_ = s.record;
}

// With no basis this is plain record(). With a basis, recordToKeep combines the basis bytes with
// the shown fields and the clamped record. The coefficients and speed code are then set again from
// this side.
ConfigRecord ConfigFields::recordOver(const std::optional<RecordBytes>& basis) const {
    const ConfigRecord fields = record();
    if (!basis) return fields;
    ConfigRecord r = ConfigRecord::decode(recordToKeep(*basis, shown(), fields).data());
    r.coefficients = fields.coefficients;  // never the basis's: they belong to this device
    r.speedCode = 0;
    return r;
}

// exactRecord prefers the loaded file and falls back to the received record. recordToWrite uses
// only the file, so after show() a write is built from the fields alone.
ConfigRecord ConfigFields::exactRecord() const { return recordOver(loaded_ ? loaded_ : received_); }

ConfigRecord ConfigFields::recordToWrite() const { return recordOver(loaded_); }

// Keys missing from `fields` leave their control as it was, so a partial file changes only what it
// names. An item text that findText cannot find gives index -1, leaving that combo box with no
// item chosen.
void ConfigFields::setFields(const QJsonObject& fields, int protocolCode) {
    settingFields_ = true;
    for (QWidget* w : recordFields()) {
        const QJsonValue v = fields.value(w->objectName());
        if (v.isUndefined()) continue;  // not loaded
        if (auto* sp = qobject_cast<SpinEdit*>(w)) {
            sp->setValue(v.toInt());
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            if (c == w_.cb_uprotbus) {
                showProtocol(v.isNull() ? protocolCode : c->findText(v.toString()));
            } else {
                c->setCurrentIndex(c->findText(v.toString()));
            }
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setChecked(v.toBool());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->setText(v.toString());
        }
    }    settingFields_ = false;
    updateMarks();
}

// Values are written as plain decimal text, the form decimal() reads back.
void ConfigFields::showCoefficients(const std::array<std::uint16_t, 7>& values) {
    const std::array<QLineEdit*, 7> fields = coefficientFields();
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i]->setText(QString::number(values[i]));
}

}  // namespace config
