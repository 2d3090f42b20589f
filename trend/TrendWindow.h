#pragma once
// The window "Тренд напряжений": the plot, the choice of time window, the pause, the
// vertical scale, a check box and the latest value for each series, the cursor's reading,
// the CSV recording and the saving of the view as a picture or a PDF. It stays open beside
// the main window (not modal) and can be resized.
//
// For assistive technology each latest value is a label whose accessible name is the value
// and whose description says which series it is; so is the cursor's reading.
#include <QWidget>

#include <array>
#include <functional>

#include "trend/SeriesStore.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
namespace dialogs {
class Dialogs;
}  // namespace dialogs

namespace trend {

class Recorder;
class TrendPlot;

struct WindowWidgets {
    QComboBox* span = nullptr;          // "Окно:" 1 мин, 10 мин, 1 ч, Всё
    QPushButton* pause = nullptr;       // "Пауза", checkable
    QCheckBox* autoScale = nullptr;     // "Автомасштаб"
    QSpinBox* low = nullptr;            // the fixed scale, V
    QSpinBox* high = nullptr;
    QPushButton* record = nullptr;      // "Записывать в CSV…" / "Остановить запись"
    QPushButton* saveView = nullptr;    // "Сохранить вид…"
    TrendPlot* plot = nullptr;
    std::array<QCheckBox*, kSeries> shown{};
    std::array<QLabel*, kSeries> latest{};
    QLabel* cursor = nullptr;           // the cursor's reading
    QLabel* file = nullptr;             // where the recording goes
};

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Тренд напряжений");
    static inline const QString kRecordCaption = QStringLiteral("Записывать в CSV…");
    static inline const QString kStopCaption = QStringLiteral("Остановить запись");

    TrendWindow(const SeriesStore& store, Recorder& recorder, dialogs::Dialogs& dialogs, QWidget* parent = nullptr);

    // The start of proposed file names, "ТИРМА_№600_тренд_1312_26_1000".
    std::function<QString()> baseName;
    // The title of a saved view, "ТИРМА-2 №600".
    std::function<QString()> deviceTitle;

    // Shows the newest values and redraws the plot when it follows the data: four times a
    // second while the window is shown and the poll runs (setLive), once when it stops.
    void refresh();
    void setLive(bool live);

    void onRecordClicked();    // "Записывать в CSV…" / "Остановить запись"
    void onSaveViewClicked();  // "Сохранить вид…"

    // The view as shown, as a PNG picture and as a one-page PDF.
    QByteArray viewPng() const;
    QByteArray viewPdf() const;

    const WindowWidgets& widgets() const { return w_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void showRecording(bool recording);
    void showCursor();

    const SeriesStore& store_;
    Recorder& recorder_;
    dialogs::Dialogs& dialogs_;
    WindowWidgets w_;
    QTimer* timer_;
    quint64 shownRevision_ = 0;
    bool live_ = false;
};

}  // namespace trend
