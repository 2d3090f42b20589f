// Where the program's other windows open: beside the main window, wholly on its screen.
#include <QtTest>

#include "frameworks/widgets/WindowPlace.h"

class TestWindowPlace : public QObject {
    Q_OBJECT
private slots:
    void besideTheMainWindowOnItsScreen_data();
    void besideTheMainWindowOnItsScreen();
};

// Each row gives the screen, the main window, the new window's size and the expected place. In
// every row the place keeps the main window's top where it fits and leaves 8 px between the
// windows, e.g. 10 + 724 + 8 = 742.
void TestWindowPlace::besideTheMainWindowOnItsScreen_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    const QSize monitor(920, 600);
    QTest::newRow("room on the right") << QRect(0, 0, 1920, 1080) << QRect(10, 20, 724, 520) << monitor
                                       << QRect(742, 20, 920, 600);
    // The right side would end at 1100 + 724 + 8 + 920 = 2752, past 1920, so the window goes left:
    // 1100 − 8 − 920 = 172.
    QTest::newRow("room on the left only") << QRect(0, 0, 1920, 1080) << QRect(1100, 20, 724, 520) << monitor
                                           << QRect(172, 20, 920, 600);
    // A 1280-px screen: no side has room; whole on the screen, as near as it fits.
    QTest::newRow("no room on either side") << QRect(0, 0, 1280, 1024) << QRect(300, 40, 724, 520) << monitor
                                            << QRect(360, 40, 920, 600);
    // The main window's top gives 700 + 600 = 1300 > 1024, so the top moves up to 1024 − 600 =
    // 424; x is 1280 − 920 = 360, as in the row before.
    QTest::newRow("low on the screen") << QRect(0, 0, 1280, 1024) << QRect(0, 700, 724, 300) << monitor
                                       << QRect(360, 424, 920, 600);
    QTest::newRow("a second screen") << QRect(1920, 0, 1280, 1024) << QRect(1930, 20, 500, 400) << QSize(600, 400)
                                     << QRect(2438, 20, 600, 400);
}

void TestWindowPlace::besideTheMainWindowOnItsScreen() {
    QFETCH(QRect, screen);
    QFETCH(QRect, main);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    const QRect place = widgets::besideWithin(main, size, screen);
    QCOMPARE(place, expected);
    QVERIFY(screen.contains(place));
}

QTEST_GUILESS_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
