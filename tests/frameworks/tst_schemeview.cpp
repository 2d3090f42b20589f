// The scheme display over the program's own scheme file: finding, showing, recolouring
// and relabelling elements, what gets drawn, where, and how often.
#include "frameworks/scheme/SchemeView.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kScheme = QStringLiteral(TIRMA2_SCHEME_FILE);
const QColor kPage(236, 233, 216);
const QColor kRed(255, 0, 0);
const QColor kGray(128, 128, 128);

enum Kind { Picture, Text, Brush };

// Pixels that read as the red of a running motor (the drawing has no other red).
int redPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 70 && c.blue() < 70) ++n;
        }
    return n;
}

QImage drawn(SchemeView& view) {
    view.flush();
    return view.image();
}

bool loadScheme(SchemeView& view) {
    QString error;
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
    auto show = [&v](const char* name, bool on) { v.setVisible(v.find(QLatin1String(name)), on); };
    v.setText(v.find(QStringLiteral("uptxt")), QString::number(value));
    for (int i = 1; i <= 6; ++i) v.setText(v.find(QStringLiteral("u%1txt").arg(i)), QString::number(value + i));
    v.setText(v.find(QStringLiteral("zstxt")), QString::number(value & 255));
    show("grpAon", true);
    show("grpAoff", false);
    for (int n = 1; n <= 4; ++n) {
        const bool off = relaysOn && n == 2;
        v.setVisible(v.find(QStringLiteral("btn%1on").arg(n)), !off);
        v.setVisible(v.find(QStringLiteral("btn%1off").arg(n)), off);
        v.setVisible(v.find(QStringLiteral("btn%1lin").arg(n)), false);
        v.setVisible(v.find(QStringLiteral("grlin%1").arg(n)), true);
        v.setVisible(v.find(QStringLiteral("btn%1txt").arg(n)), true);
        v.setText(v.find(QStringLiteral("btn%1txt").arg(n)), QStringLiteral("СТОП1"));
    }
    show("grpK1on", relaysOn);
    show("grpK1off", !relaysOn);
    show("grpK2on", relaysOn);
    show("grpK2off", !relaysOn);
    v.setGradientStart(v.find(QStringLiteral("ellEngine")), relaysOn ? kRed : kGray);
    v.setGradientStart(v.find(QStringLiteral("grpK1")), relaysOn ? kRed : kGray);
    show("grlinr", true);
    show("grpkron", relaysOn);
    show("grpkroff", !relaysOn);
    show("grprtxt", true);
}

// The scheme file changed as the setters change it and drawn whole by Qt SVG, as the
// display drew it before it kept a scene of items: the picture every drawing must equal.
class WholeDocument {
public:
    bool load(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && bool(doc_.setContent(f.readAll()));
    }
    void setVisible(const QString& id, bool shown) {
        element(id).setAttribute(QStringLiteral("display"), shown ? QStringLiteral("inline") : QStringLiteral("none"));
    }
    void setText(const QString& id, const QString& text) {
        QDomElement e = element(id);
        while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
        e.appendChild(doc_.createTextNode(text));
    }
    // The first stop of the gradient the element (or its first filled descendant) uses.
    void setGradientStart(const QString& id, const QColor& color) {
        QDomElement e = element(id);
        if (!e.hasAttribute(QStringLiteral("fill"))) e = e.firstChildElement();
        const QString url = e.attribute(QStringLiteral("fill"));  // url(#name)
        element(url.mid(5, url.size() - 6))
            .firstChildElement(QStringLiteral("stop"))
            .setAttribute(QStringLiteral("stop-color"), color.name());
    }
    // At 126 % over the page brush, only the 500 x 257 panel rasterised.
    QImage draw() const {
        QSvgRenderer renderer(doc_.toByteArray(-1));
        const QSizeF size = renderer.defaultSize() * 1.26;
        QImage image(QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(kPage);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipRect(0, 0, 500, 257);
        renderer.render(&p, QRectF(QPointF(0, 0), size));
        return image;
    }

private:
    QDomElement element(const QString& id) const {
        std::vector<QDomElement> stack{doc_.documentElement()};
        while (!stack.empty()) {
            const QDomElement e = stack.back();
            stack.pop_back();
            if (e.attribute(QStringLiteral("id")) == id) return e;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) stack.push_back(c);
        }
        qFatal("no element %s", qPrintable(id));
    }
    QDomDocument doc_;
};

// A panel of 500 x 257 pixels, as on the page, shown.
bool loadPanel(SchemeView& view) {
    view.resize(500, 257);
    if (!loadScheme(view)) return false;
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)) return false;
    view.flush();
    view.repaint();  // nothing of the first showing left to paint later
    return true;
}

// User units of the scheme to pixels of the panel at 126 %, rounded outwards.
QRect pixels(const QRectF& units) {
    return QRectF(units.topLeft() * 1.26, units.size() * 1.26).toAlignedRect();
}

// Collects the regions of the paint events of a widget.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

}  // namespace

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
    void changeRedrawsOnlyItsElement_data();
    void changeRedrawsOnlyItsElement();
    void everyDrawingEqualsTheWholeDocument();
    void unmodelledDocumentIsDrawnWhole();
};

void TstSchemeView::everyElement_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("shownAtStart");
    QTest::addColumn<QString>("storedText");

    auto picture = [](const QString& name, bool shown) { QTest::newRow(qPrintable(name)) << int(Picture) << shown << QString(); };
    auto text = [](const QString& name, const QString& stored) { QTest::newRow(qPrintable(name)) << int(Text) << true << stored; };

    QTest::newRow("ellEngine") << int(Brush) << true << QString();
    QTest::newRow("grpK1") << int(Brush) << true << QString();
    // The document as stored shows the state before anything is known of the device.
    picture("grpK1on", false);
    picture("grpK1off", true);
    picture("grpK2on", false);
    picture("grpK2off", true);
    picture("grpAon", false);
    picture("grpAoff", true);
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
    for (const char* name : {"uptxt", "u1txt", "u2txt", "u3txt", "u4txt", "u5txt", "u6txt", "zstxt"})
        text(QLatin1String(name), QStringLiteral("—"));
}

// Each named element is there, starts as stored, draws something of its own, and its
// kind of change reaches the drawing; undoing a change gives back the same picture.
void TstSchemeView::everyElement() {
    QFETCH(int, kind);
    QFETCH(bool, shownAtStart);
    QFETCH(QString, storedText);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    SchemeView view;
    QVERIFY(loadScheme(view));
    SchemeElement* e = view.find(name);
    QVERIFY(e);
    QCOMPARE(view.isVisible(e), shownAtStart);
    const QImage start = drawn(view);

    view.setVisible(e, !shownAtStart);
    QCOMPARE(view.isVisible(e), !shownAtStart);
    QVERIFY2(drawn(view) != start, "showing or hiding the element changes nothing on screen");
    view.setVisible(e, shownAtStart);
    QCOMPARE(drawn(view), start);

    if (kind == Text) {
        QCOMPARE(view.text(e), storedText);
        view.setText(e, QStringLiteral("65535"));
        QCOMPARE(view.text(e), QStringLiteral("65535"));
        QVERIFY(drawn(view) != start);
        view.setText(e, storedText);
        QCOMPARE(drawn(view), start);
    }
    if (kind == Brush) {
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
    QCOMPARE(image.size(), QSize(630, 315));
    int outside = 0, inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool drawnHere = image.pixelColor(x, y) != kPage;
            if (x >= 500 || y >= 257)
                outside += drawnHere;
            else
                inside += drawnHere;
        }
    QCOMPARE(outside, 0);
    QVERIFY(inside > 10000);
}

void TstSchemeView::loadFailure_data() {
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
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    SchemeView view;
    view.resize(500, 257);
    QVERIFY(loadScheme(view));
    QString error;
    QVERIFY(!view.load(path, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!view.isLoaded());
    QVERIFY(!view.find(QStringLiteral("ellEngine")));

    view.setVisible(nullptr, false);
    view.setText(nullptr, QStringLiteral("1"));
    view.setGradientStart(nullptr, kRed);
    QVERIFY(!view.isVisible(nullptr));
    QVERIFY(view.text(nullptr).isNull());
    QVERIFY(!view.gradientStart(nullptr).isValid());
    view.flush();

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
    QCOMPARE(redPixels(drawn(view)), 0);

    view.setGradientStart(motor, kRed);
    const int motorRed = redPixels(drawn(view));
    QVERIFY2(motorRed > 800, qPrintable(QString::number(motorRed)));  // most of a disc of radius ~23 px
    view.setGradientStart(relay, kRed);
    const int bothRed = redPixels(drawn(view));
    QVERIFY(bothRed > motorRed + 200);

    view.setVisible(motor, false);  // the red disc was the motor
    QCOMPARE(redPixels(drawn(view)), bothRed - motorRed);
    view.setGradientStart(relay, kGray);
    QCOMPARE(redPixels(drawn(view)), 0);
}

// A label's leading spaces reach the screen: they move the text.
void TstSchemeView::textsKeepLeadingSpaces() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    SchemeElement* label = view.find(QStringLiteral("btn3txt"));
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
    QCOMPARE(view.sizeHint(), QSize(630, 315));
    const QImage full = drawn(view);
    QCOMPARE(full.size(), QSize(630, 315));
    const QImage shown = view.grab().toImage().convertToFormat(full.format());
    QCOMPARE(shown, full.copy(0, 0, 500, 257));

    view.setZoom(100);
    QCOMPARE(drawn(view).size(), QSize(500, 250));
    const QImage small = view.grab().toImage();
    for (int x = 0; x < 500; x += 7) QCOMPARE(small.pixelColor(x, 253), kPage);  // below the document
}

// Forty changes in one go: the setters draw nothing, the next turn of the event loop (or a
// flush) draws once.
void TstSchemeView::burstIsDrawnOnce() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.flush();
    const int before = view.renderCount();

    applyStatus(view, 1000, true);
    QCOMPARE(view.renderCount(), before);
    QVERIFY(view.isDirty());
    QTRY_COMPARE(view.renderCount(), before + 1);
    QVERIFY(!view.isDirty());  // nothing left to draw later

    applyStatus(view, 2000, false);
    view.flush();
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
    view.setPageBrush(kPage);
    view.setZoom(126);
    QVERIFY(!view.isDirty());
    view.flush();
    QCOMPARE(view.renderCount(), before);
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
    for (int value = 0; clock.elapsed() < 500; ++value) {
        applyStatus(view, value, value & 1);
        QTest::qWait(2);
    }
    const int renders = view.renderCount() - before;
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(renders <= elapsed / 50 + 1, qPrintable(QStringLiteral("%1 renders in %2 ms").arg(renders).arg(elapsed)));
    QVERIFY2(renders >= 3, qPrintable(QStringLiteral("%1 renders in %2 ms").arg(renders).arg(elapsed)));
}

// A view that is not on screen keeps its changes and draws them when it is shown.
void TstSchemeView::hiddenViewDrawsWhenShown() {
    SchemeView view;
    QVERIFY(loadScheme(view));
    const int before = view.renderCount();
    applyStatus(view, 1000, true);
    QTest::qWait(3 * view.minRedrawInterval());
    QCOMPARE(view.renderCount(), before);
    QVERIFY(view.isDirty());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_COMPARE(view.renderCount(), before + 1);
    QVERIFY(redPixels(view.image()) > 0);
}

void TstSchemeView::changeRedrawsOnlyItsElement_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRectF>("box");  // where the element is drawn, in user units
    // The readings' boxes (white fields with their frames).
    QTest::newRow("uptxt") << QStringLiteral("uptxt") << int(Text) << QRectF(211.7, 56.7, 34.6, 12.6);
    QTest::newRow("u1txt") << QStringLiteral("u1txt") << int(Text) << QRectF(159.7, 75.7, 34.6, 12.6);
    QTest::newRow("zstxt") << QStringLiteral("zstxt") << int(Text) << QRectF(159.7, 127.7, 34.6, 12.6);
    // The motor disc, radius 18 and its stroke.
    QTest::newRow("ellEngine") << QStringLiteral("ellEngine") << int(Brush) << QRectF(331.4, 131.4, 37.2, 37.2);
    // The link lamp, radius 4.2 and its stroke.
    QTest::newRow("grpAon") << QStringLiteral("grpAon") << int(Picture) << QRectF(284.4, 32.9, 9.2, 9.2);
    // The switch of input 1: its wire, blade and contact.
    QTest::newRow("btn1off") << QStringLiteral("btn1off") << int(Picture) << QRectF(15.2, 52.2, 59.6, 10.6);
}

// A change draws again only the pixels of the element that changed (over a cached picture
// of the rest), the widget repaints only those, and the picture equals the whole document
// drawn by Qt SVG.
void TstSchemeView::changeRedrawsOnlyItsElement() {
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QRectF, box);

    SchemeView view;
    QVERIFY(loadPanel(view));
    QVERIFY(!view.drawsWholeDocument());
    WholeDocument whole;
    QVERIFY(whole.load(kScheme));
    QCOMPARE(view.image(), whole.draw());
    const QImage before = view.image();

    PaintLog log(&view);
    SchemeElement* e = view.find(name);
    if (kind == Text) {
        view.setText(e, QStringLiteral("221"));
        whole.setText(name, QStringLiteral("221"));
    } else if (kind == Brush) {
        view.setGradientStart(e, kRed);
        whole.setGradientStart(name, kRed);
    } else {  // a picture and its counterpart, as the mimic rules switch them
        const QString other = name.endsWith(QLatin1String("on")) ? name.chopped(2) + QStringLiteral("off")
                                                                  : name.chopped(3) + QStringLiteral("on");
        view.setVisible(e, !view.isVisible(e));
        view.setVisible(view.find(other), !view.isVisible(view.find(other)));
        whole.setVisible(name, view.isVisible(e));
        whole.setVisible(other, view.isVisible(view.find(other)));
    }
    const int renders = view.renderCount();
    QTRY_COMPARE(view.renderCount(), renders + 1);  // drawn by the view's own timer
    QTRY_VERIFY(!log.painted.isEmpty());

    const QRect own = pixels(box).adjusted(-1, -1, 1, 1);
    const QRect redrawn = view.lastRedrawRegion().boundingRect();
    QVERIFY2(!redrawn.isEmpty(), "nothing drawn");
    QVERIFY2(own.contains(redrawn), qPrintable(QStringLiteral("drew %1,%2 %3x%4 outside %5,%6 %7x%8")
                                                   .arg(redrawn.x()).arg(redrawn.y()).arg(redrawn.width())
                                                   .arg(redrawn.height()).arg(own.x()).arg(own.y())
                                                   .arg(own.width()).arg(own.height())));
    const QRect repainted = log.painted.boundingRect();
    QVERIFY2(own.contains(repainted), qPrintable(QStringLiteral("repainted %1,%2 %3x%4")
                                                     .arg(repainted.x()).arg(repainted.y())
                                                     .arg(repainted.width()).arg(repainted.height())));

    const QImage after = view.image();
    QCOMPARE(after, whole.draw());
    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (after.pixel(x, y) != before.pixel(x, y)) {
                QVERIFY(own.contains(x, y));
                ++changed;
            }
    QVERIFY(changed > 10);
    // What the widget shows is the image.
    QCOMPARE(view.grab().toImage().convertToFormat(after.format()), after.copy(0, 0, 500, 257));
}

// A random walk through the states of every element (readings that come back, lamps and
// colours that toggle, labels), with the page brush changed halfway: after each step the
// partly drawn picture is, pixel for pixel, the whole document drawn by Qt SVG.
void TstSchemeView::everyDrawingEqualsTheWholeDocument() {
    const QStringList names{"ellEngine", "grpK1",   "grpK1on", "grpK1off", "grpK2on", "grpK2off", "grpAon",
                            "grpAoff",   "btn1on",  "btn1off", "btn2on",   "btn2off", "btn3on",   "btn3off",
                            "btn4on",    "btn4off", "grpkron", "grpkroff", "grlinr",  "grlin1",   "grlin2",
                            "grlin3",    "grlin4",  "btn1lin", "btn2lin",  "btn3lin", "btn4lin",  "btn1txt",
                            "btn2txt",   "btn3txt", "btn4txt", "grprtxt",  "uptxt",   "u1txt",    "u2txt",
                            "u3txt",     "u4txt",   "u5txt",   "u6txt",    "zstxt"};
    const QStringList texts{"СТОП1", "СТОП2", "  ГАО", "  ТРЗ", "", "—", "Разр.", "65535", "0", "219", "220", "221"};
    const QList<QColor> colours{kRed, kGray, QColor(0, 160, 0)};

    SchemeView view;
    QVERIFY(loadPanel(view));
    WholeDocument whole;
    QVERIFY(whole.load(kScheme));
    QRandomGenerator random(2024);
    for (int step = 1; step <= 120; ++step) {
        for (int n = 1 + random.bounded(6); n > 0; --n) {
            const QString name = names[random.bounded(names.size())];
            SchemeElement* e = view.find(name);
            const int what = random.bounded(3);
            if (what == 1 && name.endsWith(QLatin1String("txt"))) {
                const QString text = texts[random.bounded(texts.size())];
                view.setText(e, text);
                whole.setText(name, text);
            } else if (what == 2 && (name == QLatin1String("ellEngine") || name == QLatin1String("grpK1"))) {
                const QColor colour = colours[random.bounded(colours.size())];
                view.setGradientStart(e, colour);
                whole.setGradientStart(name, colour);
            } else {
                const bool shown = random.bounded(3) != 0;
                view.setVisible(e, shown);
                whole.setVisible(name, shown);
            }
        }
        view.flush();
        QVERIFY2(view.image() == whole.draw(), qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

// A document with what the scene does not model (here <use>) is drawn whole after each
// change, as before, and still right.
void TstSchemeView::unmodelledDocumentIsDrawnWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("use.svg"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                R"(version="1.2" baseProfile="tiny" width="100" height="50" viewBox="0 0 100 50">)"
                R"(<defs><circle id="dot" cx="10" cy="10" r="8" fill="#ff0000"/></defs>)"
                R"(<use id="copy" xlink:href="#dot" x="50" y="20"/>)"
                R"(<rect id="box" x="5" y="30" width="20" height="10" fill="#0000ff"/></svg>)");
    }
    SchemeView view;
    view.resize(100, 50);
    QVERIFY(view.load(path));
    QVERIFY(view.drawsWholeDocument());
    view.flush();
    QVERIFY(redPixels(view.image()) > 100);
    const int red = redPixels(view.image());
    view.setVisible(view.find(QStringLiteral("copy")), false);
    view.flush();
    QCOMPARE(view.lastRedrawRegion(), QRegion(0, 0, 100, 50));
    QCOMPARE(redPixels(view.image()), 0);
    view.setVisible(view.find(QStringLiteral("copy")), true);
    view.flush();
    QCOMPARE(redPixels(view.image()), red);
}

QTEST_MAIN(TstSchemeView)
#include "tst_schemeview.moc"
