/*
 * Checks, before anything is sent on the line, the files a command needs: the settings file to
 * compare or write, a calibration entry to restore, the output file's place, and the report
 * template. checkInputs makes these checks in a fixed order and stops at the first problem. It
 * reports the problem through out.failure with a category and status, stores the same status in
 * *exitCode and returns nullopt. Otherwise it returns the loaded settings and the template path.
 */
#include "Inputs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/ExitCode.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "device/SettingsFields.h"

#ifndef TIRMA2_DATA_DIR
// Left empty, so no installed data folder is added to the template search.
#define TIRMA2_DATA_DIR ""
#endif

namespace cli {

namespace {

// Why a file cannot be written at `path`, or an empty string when its folder takes it.
QString unwritable(const QString& path) {
    // The order matters: a folder path, then an existing non-regular file, then the parent folder
    // missing, not a folder, or not writable. A new file in a writable folder passes. An existing
    // regular file is not checked for write permission here.
    const QFileInfo file(path);
    if (file.isDir()) return QStringLiteral("это папка");
    if (file.exists() && !file.isFile()) return QStringLiteral("это не обычный файл (устройство или канал), в него не пишется");
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists()) return QStringLiteral("нет папки %1").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isDir()) return QStringLiteral("%1 не папка").arg(QDir::toNativeSeparators(folder.filePath()));
    if (!folder.isWritable()) return QStringLiteral("в папку %1 нельзя писать").arg(QDir::toNativeSeparators(folder.filePath()));
    return {};
}

}  // namespace

// Candidates are tried in order: beside the executable, ../share/tirma2 from the executable's
// folder, then TIRMA2_DATA_DIR when it is not empty. The first one that exists is returned as a
// cleaned absolute path. If none exists, the result is an empty string.
QString reportTemplate() {
    const QString name = QStringLiteral("docs-tirma/prottirma2.doc");
    const QDir exeDir(QCoreApplication::applicationDirPath());
    QStringList candidates = {exeDir.filePath(name), exeDir.filePath(QStringLiteral("../share/tirma2/") + name)};
    if (const QString installed = QStringLiteral(TIRMA2_DATA_DIR); !installed.isEmpty())
        candidates << QDir(installed).filePath(name);
    for (const QString& p : candidates)
        if (QFileInfo::exists(p)) return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    return {};
}

std::optional<Inputs> checkInputs(const Options& o, Output& out, int* exitCode) {
    Inputs in;
    // Both commands load o.file against the page's fields. A refused file ends with kUsage under
    // "input".
    if (o.command == Command::ConfigDiff || o.command == Command::ConfigWrite) {
        const config::SettingsResult r = config::readSettingsFile(o.file, config::pageFields());
        if (!r.settings) {
            out.failure(kUsage, QStringLiteral("input"), config::settingsNotLoaded(o.file, r.error));
            *exitCode = kUsage;
            return std::nullopt;
        }
        in.settings = r.settings;
    }
    if (o.command == Command::Calibrate && !o.restore.isEmpty()) {
        // A history entry (or any settings file) of this unit: its coefficients go back.
        const config::SettingsResult r = config::readSettingsFile(o.restore, config::pageFields());
        QString why = r.error;
        if (r.settings) {
            QFile f(o.restore);
            // The device number is the top-level "device" key of at most 1 MiB (1 << 20 bytes) of
            // the file. A file that cannot be opened, is not JSON, or has no such key gives 0.
            const int device = f.open(QIODevice::ReadOnly)
                                   ? QJsonDocument::fromJson(f.read(1 << 20)).object().value(QStringLiteral("device")).toInt()
                                   : 0;
            // A mismatch replaces the reader's error text with a message naming both device
            // numbers.
            if (device != o.deviceNumber)
                why = QStringLiteral("это запись устройства %1, а коэффициенты восстанавливаются только в то устройство, "
                                     "на котором они получены (-n %2)")
                          .arg(device)
                          .arg(o.deviceNumber);
        }
        if (!why.isEmpty()) {
            out.failure(kUsage, QStringLiteral("input"), config::settingsNotLoaded(o.restore, why));
            *exitCode = kUsage;
            return std::nullopt;
        }
        in.restore = r.settings;
    }
    // A report is written to o.file; every other command writes to o.output. Either may be empty,
    // which skips the file checks below.
    const QString output = o.command == Command::Report ? o.file : o.output;
    // A report or an events file of the same name is a record of another day: replaced
    // only when asked.
    if ((o.command == Command::Report || o.command == Command::Events) && !output.isEmpty() && !o.force &&
        QFileInfo::exists(output)) {
        out.failure(kUsage, QStringLiteral("input"),
                    QStringLiteral("Файл %1 уже есть; заменить его: --force. Ничего не сделано.")
                        .arg(QDir::toNativeSeparators(output)));
        *exitCode = kUsage;
        return std::nullopt;
    }
    // Checked even with --force, so nothing is sent when the result could not be saved. This ends
    // with kOutputFailed rather than kUsage.
    if (!output.isEmpty()) {
        if (const QString why = unwritable(output); !why.isEmpty()) {
            out.failure(kOutputFailed, QStringLiteral("output"),
                        QStringLiteral("Файл %1 не сохранён: %2.").arg(QDir::toNativeSeparators(output), why));
            *exitCode = kOutputFailed;
            return std::nullopt;
        }
    }
    // Only a report that does not end in ".pdf" needs the template, and the suffix is matched
    // case-insensitively, so "a.PDF" needs none.
    if (o.command == Command::Report && !o.file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        in.templatePath = reportTemplate();
        if (in.templatePath.isEmpty()) {
            out.failure(kOutputFailed, QStringLiteral("output"),
                        QStringLiteral("Не найден шаблон ! (docs-tirma/prottirma2.doc рядом с программой или в %1)")
                            .arg(QStringLiteral(TIRMA2_DATA_DIR)));
            *exitCode = kOutputFailed;
            return std::nullopt;
        }
    }
    return in;
}

}  // namespace cli
