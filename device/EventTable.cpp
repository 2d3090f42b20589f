/*
 * Builds the header row of the event table from the inputs-in-use and input-type bytes, and the
 * table itself, with each event row numbered from 1.
 */
#include "EventTable.h"

#include "device/TextRules.h"

namespace records {

QStringList protocolHeaders(std::uint8_t inUse, std::uint8_t types) {
    QStringList h = {QStringLiteral("№ п/п"), QStringLiteral("      Дата/Время"), QStringLiteral("ТИРМА"),
                     QStringLiteral("Самоз.")};
    // Input n is in use when bit n of inUse is set; its type is bits 2n..2n+1 of types. For n = 2,
    // that is bits 4 and 5.
    for (int n = 0; n < 4; ++n)
        h << text::alignedName((inUse & (1u << n)) ? text::inputTypeNames()[(types >> (2 * n)) & 3]
                                                    : text::inputUnusedName());
    h << QStringLiteral(" Двиг.") << QStringLiteral(" Разр.") << QStringLiteral("Uнорм.") << QStringLiteral("Uкрит.")
      << QStringLiteral("U, В");
    return h;
}

QList<QStringList> eventTable(const QStringList& headers, const QList<EventRow>& events) {
    QList<QStringList> table{headers};
    for (int r = 0; r < events.size(); ++r) {
        // The running number fills cell 1, left empty in an EventRow.
        QStringList cells{QString::number(r + 1)};
        // Indices 1..12 are cells 2..13: the date-time, the ten flags and the voltage.
        for (int c = 1; c < kCells; ++c) cells << events[r][std::size_t(c)];
        table << cells;
    }
    return table;
}

}  // namespace records
