#pragma once
// The event protocol as the grid of the page "Протокол" shows it: the 13 header texts for the
// inputs a configuration has in use and their types, and the rows of a reading numbered
// from 1. The page's grid, its copies for a spreadsheet and the command line all take them
// from here.
#include <QList>
#include <QStringList>

#include <cstdint>

#include "device/EventProtocol.h"

namespace records {

// The header texts for the inputs in use and their types (bytes 5 and 32 of a configuration).
QStringList protocolHeaders(std::uint8_t inUse, std::uint8_t types);

// The grid's rows: the header, then each event as its number and cells 2..13.
QList<QStringList> eventTable(const QStringList& headers, const QList<EventRow>& events);

}  // namespace records
