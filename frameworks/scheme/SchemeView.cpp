#include "SchemeView.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

struct SchemeElement {
    QDomElement node;
    bool visible = true;

    // Text: the <text> that holds it and its single character-data child.
    QDomText textData;
    QString text;

    // Brush: the node that carries the colour and the attribute ("stop-color" or "fill").
    QDomElement brushNode;
    QString brushAttribute;
    QColor brush;
};

namespace {

const QString kDisplay = QStringLiteral("display");
const QString kNone = QStringLiteral("none");
const QString kInline = QStringLiteral("inline");
const QString kFill = QStringLiteral("fill");
const QString kStopColor = QStringLiteral("stop-color");
const QString kText = QStringLiteral("text");
const QString kGroup = QStringLiteral("g");
const QString kStop = QStringLiteral("stop");

// The local part of a tag name: the document is parsed without namespace processing, so a
// prefixed document keeps "svg:text".
QString localName(const QDomElement& e) {
    const QString tag = e.tagName();
    const int colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? tag : tag.mid(colon + 1);
}

bool isGradient(const QDomElement& e) {
    const QString tag = localName(e);
    return tag == QLatin1String("linearGradient") || tag == QLatin1String("radialGradient");
}

// "url(#id)" -> "id"; empty for anything else.
QString urlTarget(const QString& paint) {
    const QString p = paint.trimmed();
    if (!p.startsWith(QLatin1String("url(")) || !p.endsWith(QLatin1Char(')'))) return {};
    QString inner = p.mid(4, p.size() - 5).trimmed();
    if (!inner.startsWith(QLatin1Char('#'))) return {};
    return inner.mid(1);
}

QDomElement firstChildNamed(const QDomElement& parent, const QString& name) {
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (localName(c) == name) return c;
    return {};
}

QDomElement firstDescendant(const QDomElement& parent, bool (*match)(const QDomElement&)) {
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (match(c)) return c;
        const QDomElement deeper = firstDescendant(c, match);
        if (!deeper.isNull()) return deeper;
    }
    return {};
}

QColor opaque(const QColor& c) {
    return QColor::fromRgb(c.rgb());
}

}  // namespace

SchemeView::SchemeView(QWidget* parent) : QWidget(parent) {
    redrawTimer_.setSingleShot(true);
    connect(&redrawTimer_, &QTimer::timeout, this, [this] {
        // A hidden view is drawn when it is shown again (showEvent).
        if (!dirty_ || !QWidget::isVisible()) return;
        render();
        update();
    });
    // The image covers the whole drawing; what it leaves free is filled with the page brush.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

SchemeView::~SchemeView() = default;

void SchemeView::clear() {
    redrawTimer_.stop();
    byName_.clear();
    elements_.clear();
    document_ = QDomDocument();
    renderer_.reset();
    loaded_ = false;
    documentSize_ = QSizeF();
    dirty_ = documentDirty_ = false;
    image_ = QImage();
}

bool SchemeView::load(const QString& path, QString* error) {
    clear();
    updateGeometry();
    update();
    auto fail = [error](const QString& reason) {
        if (error) *error = reason;
        return false;
    };

    QFile file(path);
    if (!QFileInfo::exists(path)) return fail(QStringLiteral("file not found"));
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read: %1").arg(file.errorString()));
    const QByteArray data = file.readAll();
    file.close();

    // Without namespace processing prefixed attributes (xml:space, xlink:href) keep their
    // names and are written back as they were read.
    QDomDocument doc;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const QDomDocument::ParseResult parsed = doc.setContent(data);
    if (!parsed)
        return fail(QStringLiteral("not an XML document (line %1, column %2: %3)")
                        .arg(parsed.errorLine).arg(parsed.errorColumn).arg(parsed.errorMessage));
#else
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(data, false, &message, &line, &column))
        return fail(QStringLiteral("not an XML document (line %1, column %2: %3)").arg(line).arg(column).arg(message));
#endif
    const QDomElement root = doc.documentElement();
    if (localName(root) != QLatin1String("svg"))
        return fail(QStringLiteral("not an SVG document (root element <%1>)").arg(root.tagName()));

    auto renderer = std::make_unique<QSvgRenderer>();
    if (!renderer->load(data) || !renderer->isValid()) return fail(QStringLiteral("the SVG document cannot be drawn"));

    document_ = doc;
    renderer_ = std::move(renderer);
    documentSize_ = renderer_->defaultSize();
    if (documentSize_.isEmpty()) documentSize_ = renderer_->viewBoxF().size();
    index(root);
    for (auto& e : elements_) {
        resolveText(*e);
        resolveBrush(*e);
    }
    loaded_ = true;
    // resolveText() may have rewritten text content; draw from the DOM from now on.
    documentDirty_ = true;
    updateGeometry();
    changed(true);
    return true;
}

void SchemeView::index(const QDomElement& root) {
    // Document order; the first element with a given id wins.
    std::vector<QDomElement> stack{root};
    while (!stack.empty()) {
        const QDomElement e = stack.back();
        stack.pop_back();
        const QString id = e.attribute(QStringLiteral("id"));
        if (!id.isEmpty() && !byName_.contains(id)) {
            auto element = std::make_unique<SchemeElement>();
            element->node = e;
            element->visible = e.attribute(kDisplay) != kNone;
            byName_.insert(id, element.get());
            elements_.push_back(std::move(element));
        }
        std::vector<QDomElement> children;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) children.push_back(c);
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

void SchemeView::resolveText(SchemeElement& e) {
    QDomElement text = localName(e.node) == kText
                           ? e.node
                           : firstDescendant(e.node, [](const QDomElement& c) { return localName(c) == kText; });
    if (text.isNull()) return;
    e.text = text.text();
    const QDomNode only = text.firstChild();
    if (!only.isNull() && only.isText() && only.nextSibling().isNull()) {
        e.textData = only.toText();
        return;
    }
    // Mixed or empty content becomes one character-data child that setText() can replace.
    while (!text.firstChild().isNull()) text.removeChild(text.firstChild());
    e.textData = document_.createTextNode(e.text);
    text.appendChild(e.textData);
}

void SchemeView::resolveBrush(SchemeElement& e) {
    QDomElement shape = e.node;
    if (!shape.hasAttribute(kFill) && localName(shape) == kGroup) {
        const QDomElement filled =
            firstDescendant(shape, [](const QDomElement& c) { return c.hasAttribute(QStringLiteral("fill")); });
        if (!filled.isNull()) shape = filled;
    }
    e.brushNode = shape;
    e.brushAttribute = kFill;

    // Follow the fill to its gradient, and a gradient without stops to the one it
    // inherits them from (xlink:href), a few steps at most.
    QString target = urlTarget(shape.attribute(kFill));
    for (int step = 0; step < 4 && !target.isEmpty(); ++step) {
        const SchemeElement* ref = byName_.value(target);
        if (!ref || !isGradient(ref->node)) break;
        const QDomElement stop = firstChildNamed(ref->node, kStop);
        if (!stop.isNull()) {
            e.brushNode = stop;
            e.brushAttribute = kStopColor;
            break;
        }
        const QString href = ref->node.attribute(QStringLiteral("xlink:href"), ref->node.attribute(QStringLiteral("href")));
        target = href.startsWith(QLatin1Char('#')) ? href.mid(1) : QString();
    }
    const QString value = e.brushNode.attribute(e.brushAttribute);
    if (e.brushAttribute == kStopColor && value.isEmpty())
        e.brush = QColor(Qt::black);  // the default stop colour
    else if (!value.isEmpty() && value != kNone && urlTarget(value).isEmpty())
        e.brush = opaque(QColor(value));
}

SchemeElement* SchemeView::find(const QString& name) const {
    return byName_.value(name, nullptr);
}

void SchemeView::setVisible(SchemeElement* element, bool visible) {
    if (!element || element->visible == visible) return;
    element->visible = visible;
    element->node.setAttribute(kDisplay, visible ? kInline : kNone);
    changed(true);
}

void SchemeView::setText(SchemeElement* element, const QString& text) {
    if (!element || element->textData.isNull() || element->text == text) return;
    element->text = text;
    element->textData.setData(text);
    changed(true);
}

void SchemeView::setGradientStart(SchemeElement* element, const QColor& color) {
    if (!element || !color.isValid() || element->brushNode.isNull()) return;
    const QColor c = opaque(color);
    if (element->brush == c) return;
    element->brush = c;
    element->brushNode.setAttribute(element->brushAttribute, c.name(QColor::HexRgb));
    changed(true);
}

bool SchemeView::isVisible(const SchemeElement* element) const {
    return element && element->visible;
}

QString SchemeView::text(const SchemeElement* element) const {
    return element ? element->text : QString();
}

QColor SchemeView::gradientStart(const SchemeElement* element) const {
    return element ? element->brush : QColor();
}

void SchemeView::setPageBrush(const QColor& color) {
    if (color == pageBrush_) return;
    pageBrush_ = color;
    changed(false);
}

void SchemeView::setZoom(int percent) {
    percent = std::clamp(percent, 1, 1600);
    if (percent == zoom_) return;
    zoom_ = percent;
    updateGeometry();
    changed(false);
}

void SchemeView::setMinRedrawInterval(int ms) {
    minRedrawInterval_ = std::max(0, ms);
    if (redrawTimer_.isActive()) {
        redrawTimer_.stop();
        schedule();
    }
}

void SchemeView::changed(bool document) {
    if (!loaded_) {
        update();  // only the page brush to draw
        return;
    }
    documentDirty_ = documentDirty_ || document;
    if (dirty_) return;  // already scheduled (or waiting for the view to be shown)
    dirty_ = true;
    schedule();
}

void SchemeView::schedule() {
    if (redrawTimer_.isActive()) return;
    qint64 wait = 0;
    if (sinceRender_.isValid()) wait = std::max<qint64>(0, minRedrawInterval_ - sinceRender_.elapsed());
    redrawTimer_.start(int(wait));
}

void SchemeView::flush() {
    if (!dirty_) return;
    render();
    update();
}

void SchemeView::render() {
    redrawTimer_.stop();
    dirty_ = false;
    if (!loaded_) return;
    if (documentDirty_) {
        renderer_->load(document_.toByteArray(-1));
        documentDirty_ = false;
    }
    const QSizeF size = documentSize_ * (zoom_ / 100.0);
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (image_.size() != pixels) image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(dpr);
    image_.fill(pageBrush_);
    {
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only what the panel shows is rasterised; the rest of the page stays page brush.
        p.setClipRect(rect());
        renderer_->render(&p, QRectF(QPointF(0, 0), size));
    }
    ++renderCount_;
    sinceRender_.start();
}

QSize SchemeView::sizeHint() const {
    if (documentSize_.isEmpty()) return QWidget::sizeHint();
    const QSizeF size = documentSize_ * (zoom_ / 100.0);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void SchemeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_) schedule();
}

void SchemeView::paintEvent(QPaintEvent*) {
    // Nothing drawn yet (first show): draw once now rather than show an empty page.
    if (dirty_ && image_.isNull()) render();
    QPainter p(this);
    p.fillRect(rect(), pageBrush_);
    if (loaded_ && !image_.isNull()) p.drawImage(QPointF(0, 0), image_);
}
