#pragma once
// "Сравнить с файлом…": the page's fields against a settings file or an entry of the history
// of writes. The differing fields are listed in CompareDialog; the ticked ones are put into
// the fields (nothing is sent: the user writes as usual). When nothing differs, a box says so.
#include <QObject>
#include <QPointer>
#include <QString>

#include "device/SettingsFile.h"

class QWidget;

namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace config {

class CompareDialog;
class ConfigFields;
class SettingsFiles;

class SettingsComparer : public QObject {
    Q_OBJECT
public:
    // The window opens over `page`'s window.
    SettingsComparer(ConfigFields& fields, SettingsFiles& files, dialogs::Dialogs& dialogs, QWidget* page,
                     QObject* parent = nullptr);

    // Asks for a settings file, then compares.
    void compareWithFile();
    // Compares the fields with the settings file at `path`.
    void compareWith(const QString& path);

private:
    void transfer(const QStringList& names);

    ConfigFields& fields_;
    SettingsFiles& files_;
    dialogs::Dialogs& dialogs_;
    QWidget* page_;
    QPointer<CompareDialog> window_;
    Settings compared_;  // the file of the comparison shown
};

}  // namespace config
