#pragma once
// The fields of the page "Конфигурация" and the device's record: the record the fields make,
// the fields set from a record, the fields as a settings file keeps them, and what a file
// may put into them. The two equipment texts refuse, as the user types, what the device's
// 16 bytes cannot carry.
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "config/ConfigLayout.h"
#include "device/ConfigRecord.h"
#include "device/SettingsFile.h"

namespace config {

class ConfigFields : public QObject {
    Q_OBJECT
public:
    ConfigFields(const PageWidgets& widgets, QObject* parent = nullptr);

    // The record the fields make (clamped to their ranges), and the fields set from a record.
    ConfigRecord record() const;
    void show(const ConfigRecord& record);

    // The fields by control name, as a settings file keeps them; the fields a file may fill
    // (config::pageFields()); a checked file's values put into the fields (those not loaded
    // are left alone).
    QJsonObject shown() const;
    QList<FieldSpec> specs() const;
    void load(const Settings& settings);
    // The record of the settings file last loaded into the fields, until the device's own
    // configuration is shown again.
    const std::optional<RecordBytes>& loadedRecord() const { return loaded_; }
    // The record a write sends: what the fields make, and where a field still shows what the
    // loaded file's record holds beyond its range, that value (a file is written as it says).
    ConfigRecord recordToWrite() const;
    // The record the fields stand for, as exactly as known: where a field still shows what
    // the unit (or the file loaded) holds beyond its range, that value. What a comparison uses.
    ConfigRecord exactRecord() const;

    // The fields that differ from what the unit last sent, marked on the page (their
    // background, and their hint naming the unit's value) until it is written or read again.
    QStringList markedFields() const;

    // st_kup, st_ku1 .. st_ku6: the coefficients in record order.
    std::array<QLineEdit*, 7> coefficientFields() const;
    void showCoefficients(const std::array<std::uint16_t, 7>& values);

    // Why the last character typed into a text field was refused (empty when none was).
    QString textRefusal() const { return textRefusal_; }

private:
    QList<QWidget*> recordFields() const;
    void updateMarks();
    // The record the fields make over `basis` (see recordToKeep), with this device's
    // coefficients.
    ConfigRecord recordOver(const std::optional<RecordBytes>& basis) const;
    // Sets every field named in `fields` to its value there; a null bus protocol shows
    // `protocolCode`.
    void setFields(const QJsonObject& fields, int protocolCode);
    void guardText(QLineEdit* field);
    // The bus protocol of a record: its item, or the code shown as unknown.
    void showProtocol(int code);

    const PageWidgets& w_;
    // A received bus-protocol byte that no item shows; sent back unchanged until the user
    // picks an item.
    std::optional<std::uint8_t> unknownProtocol_;
    QString textRefusal_;
    bool settingFields_ = false;
    std::optional<RecordBytes> received_;  // the device's record last shown
    std::optional<RecordBytes> loaded_;
};

// The decimal value of a coefficient field's text.
std::optional<int> decimal(const QString& text);

}  // namespace config
