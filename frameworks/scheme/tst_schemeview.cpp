// The scheme display over the program's own scheme file: finding, showing, recolouring
// and relabelling elements, what gets drawn, and how often.
#include "SchemeView.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The scheme under test comes from a path given to the build; every test loads the same file, so
// the stored states in everyElement_data describe that file.
const QString kScheme = QStringLiteral(TIRMA2_SCHEME_FILE);
// Page brush used by every test; contentStaysInTheVisiblePanel and loadFailure count any pixel of
// another colour as drawn.
const QColor kPage(236, 233, 216);
const QColor kRed(255, 0, 0);
const QColor kGray(128, 128, 128);

// Kind of change each everyElement row checks besides showing and hiding; rows hold it as an int
// so the column needs no metatype of its own.
enum Kind { Picture, Text, Brush };

// Pixels that read as the red of a running motor (the drawing has no other red).
int redPixels(const QImage& image) {
    // Counts pixels whose red is above 180 while green and blue stay below 70: kRed (255, 0, 0)
    // counts, kGray (128, 128, 128) fails on red, so a grey brush adds nothing.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 70 && c.blue() < 70) ++n;
        }
    return n;
}

// Flushes first so the returned image holds every change made so far, not the last timed drawing.
QImage drawn(SchemeView& view) {
    view.flush();
    return view.image();
}

// Gives each test the same start: page brush, zoom 126, a 20 ms interval and one drawing, so
// renderCount() has a settled baseline and image() is not null.
bool loadScheme(SchemeView& view) {
    QString error;
    // A failed load is reported with its reason so a missing scheme file shows up in the test log
    // rather than as a bare failed check.
    if (!view.load(kScheme, &error)) {
        qWarning("%s: %s", qPrintable(kScheme), qPrintable(error));
        return false;
    }
    view.setPageBrush(kPage);
    view.setZoom(126);
    view.setMinRedrawInterval(20);
    view.flush();
    return true;
}

// What a status answer does to the diagram: numbers, link, inputs, relays, motor.
void applyStatus(SchemeView& v, int value, bool relaysOn) {
    // A missing name gives a null element, which the setters ignore, so a renamed element would
    // fail only in the tests that look it up directly.
    auto show = [&v](const char* name, bool on) { v.setVisible(v.find(QLatin1String(name)), on); };
    v.setText(v.find(QStringLiteral("uptxt")), QString::number(value));
    for (int i = 1; i <= 6; ++i) v.setText(v.find(QStringLiteral("u%1txt").arg(i)), QString::number(value + i));
    // Only the low byte is shown: 1000 & 255 = 232, 2000 & 255 = 208.
    v.setText(v.find(QStringLiteral("zstxt")), QString::number(value & 255));
    show("grpAon", true);
    show("grpAoff", false);
    for (int n = 1; n <= 4; ++n) {
        // Only relay 2 switches to its off picture, and only when relaysOn is set; the other three
        // keep their on picture.
        const bool off = relaysOn && n == 2;
        v.setVisible(v.find(QStringLiteral("btn%1on").arg(n)), !off);
        v.setVisible(v.find(QStringLiteral("btn%1off").arg(n)), off);
        v.setVisible(v.find(QStringLiteral("btn%1lin").arg(n)), false);
        v.setVisible(v.find(QStringLiteral("grlin%1").arg(n)), true);
        v.setVisible(v.find(QStringLiteral("btn%1txt").arg(n)), true);
        // Every label gets the same text, so on a repeated call with the same arguments nothing
        // changes and nothing should be marked dirty.
        v.setText(v.find(QStringLiteral("btn%1txt").arg(n)), QStringLiteral("СТОП1"));
    }
    show("grpK1on", relaysOn);
    show("grpK1off", !relaysOn);
    show("grpK2on", relaysOn);
    show("grpK2off", !relaysOn);
    // The brush colours follow relaysOn, which is what makes redPixels react to a status in
    // hiddenViewDrawsWhenShown.
    v.setGradientStart(v.find(QStringLiteral("ellEngine")), relaysOn ? kRed : kGray);
    v.setGradientStart(v.find(QStringLiteral("grpK1")), relaysOn ? kRed : kGray);
    show("grlinr", true);
    show("grpkron", relaysOn);
    show("grpkroff", !relaysOn);
    show("grprtxt", true);
}

}  // namespace

// Each slot builds its own view, so no state is shared between tests.
class TstSchemeView : public QObject {
    Q_OBJECT

private slots:
    void everyElement_data();
    void everyElement();
    void namesAreCaseSensitive();
    void contentStaysInTheVisiblePanel();
    void loadFailure_data();
    void loadFailure();
    void motorTurnsRed();
    void textsKeepLeadingSpaces();
    void zoomDrawsTopLeftClipped();
    void burstIsDrawnOnce();
    void unchangedValuesDrawNothing();
    void redrawRateIsBounded();
    void hiddenViewDrawsWhenShown();
};

void TstSchemeView::everyElement_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shownAtStart");
    QTest::addColumn<QString>("storedText");

    // Row names are the element ids themselves; everyElement reads them back through
    // currentDataTag().
    auto picture = [](const QString& name, bool shown) { QTest::newRow(qPrintable(name)) << int(Picture) << shown << QString(); };
    auto text = [](const QString& name, const QString& stored) { QTest::newRow(qPrintable(name)) << int(Text) << true << stored; };

    // Brush rows are both shown at start and, per everyElement, stored with a grey brush.
    QTest::newRow("ellEngine") << int(Brush) << true << QString();
    QTest::newRow("grpK1") << int(Brush) << true << QString();
    // The document as stored shows the state before anything is known of the device.
    picture("grpK1on", false);
    picture("grpK1off", true);
    picture("grpK2on", false);
    picture("grpK2off", true);
    picture("grpAon", false);
    picture("grpAoff", true);
    // The stored file shows every button's on picture and hides its off picture.
    for (int n = 1; n <= 4; ++n) {
        picture(QStringLiteral("btn%1on").arg(n), true);
        picture(QStringLiteral("btn%1off").arg(n), false);
    }
    picture("grpkron", false);
    picture("grpkroff", true);
    picture("grlinr", true);
    for (int n = 1; n <= 4; ++n) picture(QStringLiteral("grlin%1").arg(n), true);
    for (int n = 1; n <= 4; ++n) picture(QStringLiteral("btn%1lin").arg(n), false);
    text("btn1txt", QStringLiteral("СТОП1"));
    text("btn2txt", QStringLiteral("СТОП2"));
    text("btn3txt", QStringLiteral("  ГАО"));
    text("btn4txt", QStringLiteral("  ТРЗ"));
    text("grprtxt", QStringLiteral("Разр."));
    // The numeric labels are stored with a single dash until a value arrives.
    for (const char* name : {"uptxt", "u1txt", "u2txt", "u3txt", "u4txt", "u5txt", "u6txt", "zstxt"})
        text(QLatin1String(name), QStringLiteral("—"));
}

// Each named element is there, starts as stored, draws something of its own, and its
// kind of change reaches the drawing; undoing a change gives back the same picture.
void TstSchemeView::everyElement() {
    QFETCH(int, kind);
    QFETCH(bool, shownAtStart);
    QFETCH(QString, storedText);
    // The data tag is the id, so each row finds its element under the name it was added with.
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    SchemeView view;
    QVERIFY(loadScheme(view));
    SchemeElement* e = view.find(name);
    QVERIFY(e);
    QCOMPARE(view.isVisible(e), shownAtStart);
    const QImage start = drawn(view);

    view.setVisible(e, !shownAtStart);
    QCOMPARE(view.isVisible(e), !shownAtStart);
    // Toggling must change the image, which proves the element draws pixels of its own and is not
    // covered by something else.
    QVERIFY2(drawn(view) != start, "showing or hiding the element changes nothing on screen");
    view.setVisible(e, shownAtStart);
    // Undoing must give back the image exactly, pixel for pixel, which checks that a partial
    // redraw leaves no trace of the change.
    QCOMPARE(drawn(view), start);

    if (kind == Text) {
        QCOMPARE(view.text(e), storedText);
        // A five-digit value is wider than the stored text, so the change cannot go unseen.
        view.setText(e, QStringLiteral("65535"));
        QCOMPARE(view.text(e), QStringLiteral("65535"));
        QVERIFY(drawn(view) != start);
        view.setText(e, storedText);
        QCOMPARE(drawn(view), start);
    }
    if (kind == Brush) {
        // Brush elements must start grey, the colour applyStatus uses for stopped relays.
        QCOMPARE(view.gradientStart(e), kGray);
        view.setGradientStart(e, kRed);
        QCOMPARE(view.gradientStart(e), kRed);
        QVERIFY(drawn(view) != start);
        view.setGradientStart(e, kGray);
        QCOMPARE(drawn(view), start);
    }
}

void TstSchemeView::namesAreCaseSensitive() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    QVERIFY(view.find(QStringLiteral("ellEngine")));
    // Covers a case change, a trailing space and the empty string; none may match.
    for (const char* name : {"ellengine", "ELLENGINE", "grpk1", "BTN1ON", "ellEngine ", ""})
        QVERIFY2(!view.find(QLatin1String(name)), name);
}

// The panel is 500 x 257 pixels and shows the document at 126 % from its top-left corner:
// everything of the drawing, in any state, lies inside that part.
void TstSchemeView::contentStaysInTheVisiblePanel() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    for (const char* name : {"grpK1on", "grpK2on", "grpAon", "btn1off", "btn2off", "btn3off", "btn4off", "btn1lin",
                             "btn2lin", "btn3lin", "btn4lin", "grpkron"})
        view.setVisible(view.find(QLatin1String(name)), true);
    for (const char* name : {"uptxt", "u1txt", "u2txt", "u3txt", "u4txt", "u5txt", "u6txt"})
        view.setText(view.find(QLatin1String(name)), QStringLiteral("65535"));
    const QImage image = drawn(view);
    // The document is 500 x 250 user units, so at 126 % the image is 630 x 315 pixels.
    QCOMPARE(image.size(), QSize(630, 315));
    int outside = 0, inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool drawnHere = image.pixelColor(x, y) != kPage;
            // The panel of 500 x 257 pixels shows about 396 x 204 user units at 126 %; any
            // non-page pixel beyond it would be cut off on screen.
            if (x >= 500 || y >= 257)
                outside += drawnHere;
            else
                inside += drawnHere;
        }
    QCOMPARE(outside, 0);
    // Guards against a blank image passing the outside check.
    QVERIFY(inside > 10000);
}

void TstSchemeView::loadFailure_data() {
    // A null array means no file is written; QByteArray("") is non-null, so the empty-file row
    // does write an empty file.
    QTest::addColumn<QByteArray>("content");  // null: no such file
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("not XML") << QByteArray("ТИРМА-2 scheme\n");
    QTest::newRow("truncated XML") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"ellEngine\"");
    QTest::newRow("XML, not SVG") << QByteArray("<html><body><p id=\"ellEngine\">M</p></body></html>");
}

// A failed load leaves an empty view, even after a good one: no elements, only the page
// brush on screen, and the setters do nothing.
void TstSchemeView::loadFailure() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tirma2.fxd"));
    if (!content.isNull()) {
        // The file closes when f leaves the block, so its content is on disk before load() reads
        // it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    SchemeView view;
    view.resize(500, 257);
    // A good load comes first, so the test also checks that elements found before are dropped by
    // the failed load.
    QVERIFY(loadScheme(view));
    QString error;
    QVERIFY(!view.load(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!view.isLoaded());
    QVERIFY(!view.find(QStringLiteral("ellEngine")));

    // With nothing loaded the setters receive null elements and must do nothing.
    view.setVisible(nullptr, false);
    view.setText(nullptr, QStringLiteral("1"));
    view.setGradientStart(nullptr, kRed);
    QVERIFY(!view.isVisible(nullptr));
    QVERIFY(view.text(nullptr).isNull());
    QVERIFY(!view.gradientStart(nullptr).isValid());
    view.flush();

    // grab() paints the widget at its size of 500 x 257, so the sampled corners and inner points
    // must all be the page brush.
    const QImage shown = view.grab().toImage();
    QCOMPARE(shown.size(), QSize(500, 257));
    for (const QPoint p : {QPoint(0, 0), QPoint(150, 60), QPoint(440, 190), QPoint(499, 256)})
        QCOMPARE(shown.pixelColor(p), kPage);
    QVERIFY(view.load(kScheme));  // and the view recovers
    QVERIFY(view.find(QStringLiteral("ellEngine")));
}

void TstSchemeView::motorTurnsRed() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    SchemeElement* motor = view.find(QStringLiteral("ellEngine"));
    SchemeElement* relay = view.find(QStringLiteral("grpK1"));
    // Nothing is red in the stored state, since both brush elements start grey.
    QCOMPARE(redPixels(drawn(view)), 0);

    view.setGradientStart(motor, kRed);
    const int motorRed = redPixels(drawn(view));
    QVERIFY2(motorRed > 800, qPrintable(QString::number(motorRed)));  // most of a disc of radius ~23 px
    view.setGradientStart(relay, kRed);
    const int bothRed = redPixels(drawn(view));
    // The relay's red must add more than 200 pixels on top of the motor's.
    QVERIFY(bothRed > motorRed + 200);

    view.setVisible(motor, false);  // the red disc was the motor
    // Hiding the motor removes exactly its red pixels, which holds only if the two red areas do
    // not overlap.
    QCOMPARE(redPixels(drawn(view)), bothRed - motorRed);
    view.setGradientStart(relay, kGray);
    QCOMPARE(redPixels(drawn(view)), 0);
}

// A label's leading spaces reach the screen: they move the text.
void TstSchemeView::textsKeepLeadingSpaces() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    SchemeElement* label = view.find(QStringLiteral("btn3txt"));
    // Without leading spaces first, then with them, so the only difference between the two images
    // is the shift of the text.
    view.setText(label, QStringLiteral("ГАО"));
    const QImage trimmed = drawn(view);
    view.setText(label, QStringLiteral("  ГАО"));
    QCOMPARE(view.text(label), QStringLiteral("  ГАО"));
    QVERIFY(drawn(view) != trimmed);
}

void TstSchemeView::zoomDrawsTopLeftClipped() {
    SchemeView view;
    view.resize(500, 257);
    QVERIFY(loadScheme(view));
    QCOMPARE(view.documentSize(), QSizeF(500, 250));
    // The size hint is the document at the zoom: 500 x 250 times 1.26 gives 630 x 315.
    QCOMPARE(view.sizeHint(), QSize(630, 315));
    const QImage full = drawn(view);
    QCOMPARE(full.size(), QSize(630, 315));
    // The widget shows the top-left 500 x 257 of the image, unscaled; the format is converted so
    // the two images compare pixel for pixel.
    const QImage shown = view.grab().toImage().convertToFormat(full.format());
    QCOMPARE(shown, full.copy(0, 0, 500, 257));

    view.setZoom(100);
    QCOMPARE(drawn(view).size(), QSize(500, 250));
    const QImage small = view.grab().toImage();
    // At zoom 100 the document ends at row 250 while the widget is 257 tall, so row 253 lies below
    // it and must be page brush.
    for (int x = 0; x < 500; x += 7) QCOMPARE(small.pixelColor(x, 253), kPage);  // below the document
}

// Forty changes in one go: the setters draw nothing, the next turn of the event loop (or a
// flush) draws once.
void TstSchemeView::burstIsDrawnOnce() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Clears whatever showing the window left pending, so the count below starts from a drawn
    // state.
    view.flush();
    const int before = view.renderCount();

    applyStatus(view, 1000, true);
    QCOMPARE(view.renderCount(), before);
    QVERIFY(view.isDirty());
    // Waits for the timer to draw the burst once; one drawing covers all the setter calls.
    QTRY_COMPARE(view.renderCount(), before + 1);
    QVERIFY(!view.isDirty());  // nothing left to draw later

    applyStatus(view, 2000, false);
    view.flush();
    // The second flush finds nothing dirty and must not draw again.
    view.flush();
    QCOMPARE(view.renderCount(), before + 2);
    QVERIFY(!view.isDirty());
}

void TstSchemeView::unchangedValuesDrawNothing() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    applyStatus(view, 1000, true);
    view.flush();
    const int before = view.renderCount();
    const QImage image = view.image();

    applyStatus(view, 1000, true);
    // Both values equal those set by loadScheme, so neither may mark the view dirty.
    view.setPageBrush(kPage);
    view.setZoom(126);
    QVERIFY(!view.isDirty());
    view.flush();
    QCOMPARE(view.renderCount(), before);
    // The image is neither drawn again nor altered.
    QCOMPARE(view.image(), image);
}

// Changes that keep coming are drawn regularly, never more often than the interval allows.
void TstSchemeView::redrawRateIsBounded() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    view.setMinRedrawInterval(50);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.flush();
    const int before = view.renderCount();
    QElapsedTimer clock;
    clock.start();
    // Changes keep coming every few milliseconds for half a second, alternating relaysOn so each
    // call changes the picture.
    for (int value = 0; clock.elapsed() < 500; ++value) {
        applyStatus(view, value, value & 1);
        QTest::qWait(2);
    }
    const int renders = view.renderCount() - before;
    const qint64 elapsed = clock.elapsed();
    // At a 50 ms interval, 500 ms of changes allow at most 500 / 50 + 1 = 11 drawings.
    QVERIFY2(renders <= elapsed / 50 + 1, qPrintable(QStringLiteral("%1 renders in %2 ms").arg(renders).arg(elapsed)));
    // At least three drawings show that the stream of changes does not hold drawing back.
    QVERIFY2(renders >= 3, qPrintable(QStringLiteral("%1 renders in %2 ms").arg(renders).arg(elapsed)));
}

// A view that is not on screen keeps its changes and draws them when it is shown.
void TstSchemeView::hiddenViewDrawsWhenShown() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    const int before = view.renderCount();
    applyStatus(view, 1000, true);
    // Three intervals, 60 ms at the interval loadScheme sets, in which a hidden view must not
    // draw.
    QTest::qWait(3 * view.minRedrawInterval());
    QCOMPARE(view.renderCount(), before);
    QVERIFY(view.isDirty());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Showing the view draws what piled up, in one drawing.
    QTRY_COMPARE(view.renderCount(), before + 1);
    // applyStatus with relaysOn set turns the motor red, so the delayed drawing holds the changes
    // made while hidden.
    QVERIFY(redPixels(view.image()) > 0);
}

// Widget tests need an application object, which this macro creates before it runs every slot.
QTEST_MAIN(TstSchemeView)
#include "tst_schemeview.moc"
