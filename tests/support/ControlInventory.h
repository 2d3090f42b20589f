#pragma once
// An inventory of the named controls of a window, as JSON: what each control is, what it
// says, where it sits and how it starts. A test compares a window with a stored inventory
// and prints only what changed.
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QWidget;

// One entry per named widget or timer under `root` (root itself excluded), keyed by its
// object name; a name met again is keyed "name#2", "name#3"... The inner parts of Qt's own
// widgets ("qt_..." names, a tab bar's scroll buttons) are left out. Each entry holds only
// the keys that apply to its control: "class", "caption" (the text of the label whose buddy
// it is), "text", "group" (title of the nearest enclosing group box), "page" (tab texts of
// the tab pages that hold it, outer to inner, joined by " / "), "enabled", "toolTip",
// "accessibleName", "accessibleDescription", "geometry" ([x, y, w, h]), and by kind: spin
// boxes "min", "max", "step", "value"; combo boxes "items", "current", "editable";
// checkable buttons "checked"; line edits "maxLength", "readOnly"; progress bars "min",
// "max", "value"; tab widgets "tabs", "current"; string grids "columns", "rows" (including
// the header row), "columnWidths", "header"; lamps "outline", "fill" ("#rrggbb"); timers
// "interval", "singleShot", "active".
QJsonObject controlInventory(const QWidget* root);

// Writes the inventory as indented UTF-8 JSON (the folder is created); a failure is logged.
void writeInventory(const QJsonObject& inventory, const QString& path);
// Reads an inventory written by writeInventory(); an empty object (and a log line) when the
// file is missing or is not a JSON object.
QJsonObject readInventory(const QString& path);

// Human-readable differences, sorted by control and key, e.g.
// "sp_timko1.max: expected 500, got 400", "missing control: Button5",
// "unexpected control: foo", "Button4.toolTip: expected (absent), got \"x\"".
QStringList inventoryDifferences(const QJsonObject& expected, const QJsonObject& actual);
