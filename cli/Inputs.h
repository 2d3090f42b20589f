#pragma once
// What a command takes from files, checked before the port is opened: nothing goes on the
// line when a settings file would be refused by the window, an output file has no folder
// to go to, or the report has no template.
#include <QString>

#include <optional>

#include "device/SettingsFile.h"

namespace cli {

class Output;
struct Options;

struct Inputs {
    std::optional<config::Settings> settings;  // config diff / config write
    QString templatePath;                      // report FILE.doc
    std::optional<config::Settings> restore;   // calibrate --restore ENTRY
};

// The inputs of the options' command, or the exit status after telling what is wrong.
std::optional<Inputs> checkInputs(const Options& options, Output& out, int* exitCode);

// The report template: docs-tirma/prottirma2.doc beside the program, then in the installed
// data folder (as the window looks for it).
QString reportTemplate();

}  // namespace cli
