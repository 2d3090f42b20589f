#pragma once
// The seven calibration coefficients as the program speaks of them: their names, the check
// before new ones are written, and where an earlier set is taken from.
//
// A calibration of a sound unit against a correct reference moves a coefficient by a few
// per cent (the reference's accuracy, the parts' drift over years). A coefficient that moves
// by more than a fifth means a reference typed wrong (5 for 220), a channel left without the
// reference, or a wrong unit: the engineer is asked before it is written. Coefficients
// below 10 are no calibration at all (a factory-fresh unit); from them any change is expected.
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

#include "device/ConfigRecord.h"

namespace device {

using Coefficients = std::array<std::uint16_t, 7>;

// "Uкп", "UК1" … "UК6": supply, then channels 1..6.
QString coefficientName(int channel);

// A coefficient a write may carry: 10 or more (below, no calibration gave it) and at most
// 65535 (the record's 16 bits).
enum class CoefficientCheck { Ok, TooSmall, TooLarge };
CoefficientCheck checkCoefficient(qint64 value);

// The largest change of a coefficient that needs no question: a fifth of its value.
constexpr double kCoefficientTolerance = 0.2;

struct CoefficientChange {
    int channel = 0;
    std::uint16_t before = 0, after = 0;
};
// The coefficients that `after` moves by more than the tolerance from `before`.
QList<CoefficientChange> largeCoefficientChanges(const Coefficients& before, const Coefficients& after);
// One line each: "UК1: 462 → 22704".
QString coefficientChangeLines(const QList<CoefficientChange>& changes);

// The coefficients a record carries (bytes 18..31).
Coefficients coefficientsOf(const config::RecordBytes& record);

}  // namespace device
