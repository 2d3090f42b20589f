#pragma once
// The two small modal progress windows: TForm2 (automatic 14400-baud setting) and TForm3
// (device search). Each has a gauge `Gauge1`, a button `Button2` "Отмена" and a timer
// `Timer1`, disabled when the window is created.
#include <QDialog>
#include <QTimer>

class QProgressBar;
class QPushButton;

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(const QString& objectName, const QString& caption, int gaugeMax, int timerMs,
                   QWidget* parent = nullptr);

    QProgressBar* Gauge1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer Timer1;
};

// "Автоматическая установка скорости 14400 бод": gauge 0..100, timer 300 ms.
class TForm2 : public ProgressWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

// "Поиск ТИРМА": gauge 0..33, timer 500 ms at the start of a search.
class TForm3 : public ProgressWindow {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};
