#pragma once
// The records feature, on the page "Протокол" (open only once a configuration has been read
// from the device now addressed): the event protocol read in two pages (request 6) into the
// grid, oldest first; the operating-time record read (request 7) or reset (request 8); the
// report chain (configuration, record, protocol) that ends in a report written as a document
// from a template or as a PDF; and the events copied or saved for a spreadsheet. The
// readings are the device core's; the page shows them and writes the report.
#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

#include "device/EventProtocol.h"
#include "device/OperatingRecord.h"
#include "device/Report.h"
#include "frameworks/widgets/EnableGroup.h"

namespace device {
class Device;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class StringGrid;

namespace records {

struct PageWidgets {
    StringGrid* StGr_prot = nullptr;
    QLabel* st_nuh = nullptr;
    QLabel* st_tdv = nullptr;
    QLabel* st_kvdv = nullptr;
    QLabel* st_kzdv = nullptr;
    QPushButton* Button8 = nullptr;        // "Обнулить"
    QPushButton* Button7 = nullptr;        // "Считать учетную запись"
    QPushButton* btn_save_prot = nullptr;  // "Сохранить протокол"
    QPushButton* Button1 = nullptr;        // "Считать протокол"
    QProgressBar* pb_prot = nullptr;
};

class RecordsModule : public QObject {
    Q_OBJECT
public:
    RecordsModule(device::Device& core, dialogs::Dialogs& dialogs, QWidget* page);

    // The 13 header texts of the event grid for the inputs in use and their types (bytes 5
    // and 32 of a configuration): records::protocolHeaders of device/EventTable.h.
    static QStringList protocolHeaders(std::uint8_t inUse, std::uint8_t types);
    // Writes them into the header row; run for every configuration answer.
    void SetProtocolHeaders(std::uint8_t inUse, std::uint8_t types);

    // What the report takes from elsewhere, set by the window: the fields of the page
    // "Конфигурация" by control name (as a settings file holds them), the template file,
    // and the PC's date (for the proposed file names).
    std::function<QJsonObject()> configurationFields;
    QString templatePath;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Where the working copy goes when the template's folder is not writable, or when the
    // template is an installed one (not kept beside the program): the user's cache folder.
    QString fallbackFolder;
    bool workingCopyBesideTemplate = true;

    // The buttons.
    void onReadProtocolClicked();        // "Считать протокол"
    void onReadRecordClicked();        // "Считать учетную запись"
    void onResetRecordClicked();        // "Обнулить"
    void onSaveReportClicked();  // "Сохранить протокол"

    // What the report says: the device number, the grid's input types and rows, the
    // configuration and the operating-time record as the pages show them.
    Report report() const;
    // The report, in the format picked in the save dialog: the document from its template
    // (the default) or a PDF.
    void writeReport();

    // The events as the grid shows them, with the header row: tab-separated for the
    // clipboard (the selected rows, or all when none is selected), and as a CSV file.
    QString eventsForClipboard() const;
    void copyEvents();
    void saveEventsCsv();

    // Grid rows of the latest reading (the row count less the header row).
    int eventRows() const;
    // The working copy of the report (temp.doc beside the template, or in the fallback folder).
    QString workingCopyPath() const;

    const PageWidgets& widgets() const { return w_; }

private:
    static PageWidgets build(QWidget* page);
    void showEvents(int count);
    void showRecord(const OperatingRecord& record);
    QStringList gridRow(int row) const;  // the 13 grid cells of a row (0 = header)
    QString dateForNames() const;        // the PC's date in proposed file names, "ddmm_yy"

    device::Device& core_;
    dialogs::Dialogs& dialogs_;
    PageWidgets w_;
    EnableGroup deviceButtons_;
};

}  // namespace records
