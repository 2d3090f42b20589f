#pragma once
// The window "Монитор линии": a table with a row for every event of the line (LineModel),
// "Пауза", "Очистить", the choice of a code to show, "Копировать" (the selected rows, or all
// rows shown when none is selected, as tab-separated text with the header; also Ctrl+C in
// the table) and "Записывать сеанс…" (a pcap capture of the line). It stays open beside the
// main window (not modal) and can be resized.
//
// The window is what costs: the feed taps the line only while the window is open (shown,
// or minimised by the user), and from its closing builds no row. A
// capture, once started, goes on when the window is closed, until it is stopped.
//
// For assistive technology every control has its name, the table is a view of a model
// (rows and cells reach a screen reader), and the count of rows is a label whose accessible
// name is its value.
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
namespace device {
class LineCapture;
}  // namespace device
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace monitor {

class LineFeed;
class LineModel;

struct MonitorWidgets {
    QPushButton* pause = nullptr;   // "Пауза", checkable
    QPushButton* clear = nullptr;   // "Очистить"
    QComboBox* code = nullptr;      // "Код:" all codes, or one
    QCheckBox* clock = nullptr;     // "Часы ПК": the first column by the computer's clock
    QPushButton* copy = nullptr;    // "Копировать"
    QPushButton* record = nullptr;  // "Записывать сеанс…" / "Остановить запись"
    QTableView* table = nullptr;
    QLabel* count = nullptr;        // "Строк: 12" or "Строк: 5 из 12"
    QLabel* file = nullptr;         // where the capture goes
};

class MonitorWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Монитор линии");
    static inline const QString kRecordCaption = QStringLiteral("Записывать сеанс…");
    static inline const QString kStopCaption = QStringLiteral("Остановить запись");

    MonitorWindow(LineFeed& feed, device::LineCapture& capture, dialogs::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // The file name a capture proposes, "ТИРМА_№600_20261213_100000.pcap".
    std::function<QString()> proposedName;

    void onCopyClicked();    // "Копировать", Ctrl+C
    void onRecordClicked();  // "Записывать сеанс…" / "Остановить запись"

    // The rows to copy: the header and the selected rows shown (all shown when none is).
    QString copyText() const;
    // The capture started or ended elsewhere: the button and the file label follow.
    void showRecording();

    const MonitorWidgets& widgets() const { return w_; }
    const LineModel& model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void showCount();

    LineFeed& feed_;
    device::LineCapture& capture_;
    dialogs::Dialogs& dialogs_;
    LineModel* model_;
    QSortFilterProxyModel* shown_;
    MonitorWidgets w_;
};

}  // namespace monitor
