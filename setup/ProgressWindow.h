#pragma once
// The two small modal progress windows: TForm2 (automatic 14400-baud setting) and TForm3
// (device search). Each has a gauge `Gauge1` and a button `Button2` "Отмена"; the steps
// they show are timed by the operations of the device core.
#include <QDialog>

class QProgressBar;
class QPushButton;

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    ProgressWindow(const QString& objectName, const QString& caption, int gaugeMax, QWidget* parent = nullptr);

    QProgressBar* Gauge1 = nullptr;
    QPushButton* Button2 = nullptr;
};

// "Автоматическая установка скорости 14400 бод": gauge 0..100.
class TForm2 : public ProgressWindow {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

// "Поиск ТИРМА": gauge 0..33.
class TForm3 : public ProgressWindow {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};
