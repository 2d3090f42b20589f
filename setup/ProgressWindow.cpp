/*
 * Builds the fixed-size modal window that TForm2 and TForm3 share: a gauge over a centred cancel
 * button, placed in the middle of the primary screen. The two subclasses differ only in object
 * name, caption and the gauge's maximum.
 */
#include "ProgressWindow.h"

#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(const QString& objectName, const QString& caption, int gaugeMax, QWidget* parent)
    : QDialog(parent) {
    setObjectName(objectName);
    setWindowTitle(caption);
    // Only a title and a close button; no minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(380, 110);

    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setRange(0, gaugeMax);
    Gauge1->setValue(0);
    // Screen readers announce the gauge by the window's caption.
    Gauge1->setAccessibleName(caption);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setFixedWidth(110);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Gauge1);
    layout->addWidget(Button2, 0, Qt::AlignHCenter);

    // Without a primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm2::TForm2(QWidget* parent)
    : ProgressWindow(QStringLiteral("TForm2"), QStringLiteral("Автоматическая установка скорости 14400 бод"), 100, parent) {}

TForm3::TForm3(QWidget* parent) : ProgressWindow(QStringLiteral("TForm3"), QStringLiteral("Поиск ТИРМА"), 33, parent) {}
