#include "SchemeView.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTextStream>
#include <QSvgRenderer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstring>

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

    // The items of the scene drawn from this element's node, from its text and from its
    // brush node (empty in whole-document mode).
    std::vector<int> nodeItems, textItems, brushItems;
    // The node is a shape or a group of the scene: showing or hiding it parses nothing.
    bool ofScene = false;
};

// A shape or text of the document, drawn by a renderer of its own.
struct SchemeView::Item {
    QDomElement leaf;
    std::vector<QDomElement> groups;  // the groups around it, outermost first
    std::vector<QDomElement> paints;  // the gradients it uses, directly or through href

    // The item's own document is frameStart + the shape + frameEnd; the frame (root,
    // gradients, groups) is made again only when something outside the shape changed.
    QByteArray frameStart, frameEnd;
    // Documents parsed for it, the current one first, then by last use: a value that comes
    // back (a reading that goes to and fro, a lamp or colour that toggles) is not parsed
    // again.
    struct Parsed {
        QByteArray document;
        std::unique_ptr<QSvgRenderer> renderer;
        quint64 serial = 0;  // names this drawing of the item in the keys of tiles
        QRectF box;          // where the renderer places the shape, in user units
        QRect ink;           // the pixels it draws on, at inkScale
        qreal inkScale = 0;  // zoom times device pixel ratio that `ink` was found at
    };
    std::vector<Parsed> parsed;

    Parsed& current() { return parsed.front(); }
    const Parsed& current() const { return parsed.front(); }

    QRect bounds;  // widget pixels the current document draws on (empty: nothing)
    QRect reach;   // every pixel its documents drew on since the last full drawing
    bool shown = true;  // neither it nor a group around it has display="none"
    bool stale = true;  // its current document is behind the DOM
};

// The pixels of one area of the image as the items over it drew them.
struct SchemeView::Tile {
    QRect area;
    std::vector<quint64> key;  // the page brush, then each item drawn there and its document
    QImage pixels;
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

// The id of the plain group around the shape in an item's own document, to ask the
// renderer where it places the shape.
const QString kItemId = QStringLiteral("schemeview-item");
// Where the shape goes in the frame of an item's document.
const QString kShapeSlot = QStringLiteral("schemeview-shape");
// Documents kept per item, and areas kept as pixels.
constexpr std::size_t kParsedPerItem = 12;
constexpr std::size_t kTiles = 96;

// As Qt SVG reads the attribute: only "none" hides.
bool hidden(const QDomElement& e) {
    return e.attribute(kDisplay) == kNone;
}

// What the scene models; anything else makes the document drawn whole.
bool isShape(const QString& tag) {
    static const QStringList shapes{QStringLiteral("rect"),     QStringLiteral("circle"),  QStringLiteral("ellipse"),
                                    QStringLiteral("line"),     QStringLiteral("polyline"), QStringLiteral("polygon"),
                                    QStringLiteral("path"),     QStringLiteral("text"),    QStringLiteral("textArea")};
    return shapes.contains(tag);
}

bool isDescription(const QString& tag) {
    return tag == QLatin1String("title") || tag == QLatin1String("desc") || tag == QLatin1String("metadata");
}

// Ids that the attributes of `e` (and of its descendants when `deep`) refer to as url(#id).
void paintReferences(const QDomElement& e, bool deep, QStringList& ids) {
    static const QRegularExpression url(QStringLiteral("url\\(\\s*#([^)\\s]+)\\s*\\)"));
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QString value = attributes.item(i).nodeValue();
        if (!value.contains(QLatin1String("url("))) continue;
        for (auto it = url.globalMatch(value); it.hasNext();) ids << it.next().captured(1);
    }
    if (!deep) return;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) paintReferences(c, true, ids);
}

// Rectangles that overlap become their bounding rectangle, until none overlap; empty ones
// go.
void disjoin(std::vector<QRect>& rects) {
    std::erase_if(rects, [](const QRect& r) { return r.isEmpty(); });
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < rects.size(); ++j)
                if (rects[i].intersects(rects[j])) {
                    rects[i] |= rects[j];
                    rects.erase(rects.begin() + std::ptrdiff_t(j));
                    merged = true;
                    break;
                }
    }
}

// Every drawing of the document, whole or in items, with the same rendering hints, so that
// the pixels agree.
void smooth(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

bool isInside(QDomNode node, const QDomElement& ancestor) {
    for (; !node.isNull(); node = node.parentNode())
        if (node == ancestor) return true;
    return false;
}

}  // namespace

SchemeView::SchemeView(QWidget* parent) : QWidget(parent) {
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
    items_.clear();
    tiles_.clear();
    wholeDocument_ = false;
    loaded_ = false;
    documentSize_ = QSizeF();
    dirty_ = documentDirty_ = wholeDirty_ = false;
    pending_.clear();
    lastRedrawRegion_ = QRegion();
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
    wholeDocument_ = !buildItems(root);
    if (wholeDocument_) {
        items_.clear();
    } else {
        renderer_.reset();
        for (auto& e : elements_) {
            e->nodeItems = dependents(e->node);
            if (!e->textData.isNull()) e->textItems = dependents(e->textData.parentNode().toElement());
            if (!e->brushNode.isNull()) e->brushItems = dependents(e->brushNode);
            e->ofScene = std::any_of(items_.begin(), items_.end(), [&e](const auto& item) {
                return item->leaf == e->node ||
                       std::find(item->groups.begin(), item->groups.end(), e->node) != item->groups.end();
            });
        }
    }
    loaded_ = true;
    // resolveText() may have rewritten text content; draw from the DOM from now on.
    documentDirty_ = true;
    updateGeometry();
    changed(false);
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
            element->visible = !hidden(e);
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

bool SchemeView::buildItems(const QDomElement& root) {
    if (root.hasAttribute(QStringLiteral("viewport-fill")) ||
        root.attribute(QStringLiteral("style")).contains(QLatin1String("viewport-fill")))
        return false;
    std::vector<QDomElement> gradients;  // every gradient, in document order
    std::vector<QDomElement> groups;
    // Walks the rendered tree; false on anything the scene does not model.
    auto walk = [&](auto&& self, const QDomElement& parent) -> bool {
        for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString tag = localName(c);
            if (isDescription(tag)) continue;
            if (isGradient(c)) {
                gradients.push_back(c);
                continue;
            }
            if (tag == QLatin1String("defs")) {
                for (QDomElement d = c.firstChildElement(); !d.isNull(); d = d.nextSiblingElement()) {
                    if (isGradient(d))
                        gradients.push_back(d);
                    else if (!isDescription(localName(d)))
                        return false;
                }
                continue;
            }
            if (tag == kGroup) {
                groups.push_back(c);
                if (!self(self, c)) return false;
                groups.pop_back();
                continue;
            }
            if (!isShape(tag)) return false;
            auto item = std::make_unique<Item>();
            item->leaf = c;
            item->groups = groups;
            items_.push_back(std::move(item));
        }
        return true;
    };
    if (!walk(walk, root)) return false;

    // The gradients each item uses: those its paints name, and those they take their stops
    // from (xlink:href), in document order.
    auto gradientNamed = [&gradients](const QString& id) -> const QDomElement* {
        for (const QDomElement& g : gradients)
            if (g.attribute(QStringLiteral("id")) == id) return &g;
        return nullptr;
    };
    for (auto& item : items_) {
        QStringList ids;
        for (const QDomElement& g : item->groups) paintReferences(g, false, ids);
        paintReferences(item->leaf, true, ids);
        for (int i = 0; i < ids.size(); ++i) {
            const QDomElement* g = gradientNamed(ids[i]);
            if (!g) continue;
            const QString href = g->attribute(QStringLiteral("xlink:href"), g->attribute(QStringLiteral("href")));
            if (href.startsWith(QLatin1Char('#')) && !ids.contains(href.mid(1))) ids << href.mid(1);
        }
        for (const QDomElement& g : gradients)
            if (ids.contains(g.attribute(QStringLiteral("id")))) item->paints.push_back(g);
        item->shown = std::none_of(item->groups.begin(), item->groups.end(), hidden) && !hidden(item->leaf);
    }
    return true;
}

std::vector<int> SchemeView::dependents(const QDomElement& node) const {
    std::vector<int> found;
    const bool isRoot = node == document_.documentElement();
    for (int i = 0; i < int(items_.size()); ++i) {
        const Item& item = *items_[i];
        const bool depends =
            isRoot || isInside(node, item.leaf) ||
            std::find(item.groups.begin(), item.groups.end(), node) != item.groups.end() ||
            std::any_of(item.paints.begin(), item.paints.end(), [&node](const QDomElement& g) { return isInside(node, g); });
        if (depends) found.push_back(i);
    }
    return found;
}

void SchemeView::rebuild(Item& item) {
    if (item.frameStart.isEmpty()) {
        // The frame: the root's attributes (size, view box, what the root passes on), the
        // item's gradients and the groups around it, without their display (visibility
        // keeps that).
        QDomDocument doc;
        const QDomElement source = document_.documentElement();
        QDomElement root = doc.importNode(source, false).toElement();
        doc.appendChild(root);
        const QString tag = source.tagName();
        const QString prefix = tag.left(tag.indexOf(QLatin1Char(':')) + 1);  // a prefixed document's "svg:"
        if (!item.paints.empty()) {
            QDomElement defs = doc.createElement(prefix + QStringLiteral("defs"));
            root.appendChild(defs);
            for (const QDomElement& g : item.paints) defs.appendChild(doc.importNode(g, true));
        }
        QDomElement parent = root;
        for (const QDomElement& g : item.groups) {
            QDomElement copy = doc.importNode(g, false).toElement();
            copy.removeAttribute(kDisplay);
            parent.appendChild(copy);
            parent = copy;
        }
        // The shape goes into a plain group that carries the id its bounds are asked by.
        QDomElement holder = doc.createElement(prefix + kGroup);
        holder.setAttribute(QStringLiteral("id"), kItemId);
        parent.appendChild(holder);
        holder.appendChild(doc.createElement(kShapeSlot));
        const QByteArray frame = doc.toByteArray(-1);
        const QByteArray slot = '<' + kShapeSlot.toUtf8() + "/>";
        const qsizetype at = frame.indexOf(slot);
        item.frameStart = frame.left(at);
        item.frameEnd = frame.mid(at + slot.size());
    }
    // The shape as the DOM has it, without its display (visibility keeps that).
    QByteArray document = item.frameStart;
    {
        QDomElement& shape = item.leaf;
        const bool hasDisplay = shape.hasAttribute(kDisplay);
        const QString display = shape.attribute(kDisplay);
        if (hasDisplay) shape.removeAttribute(kDisplay);
        QTextStream out(&document, QIODevice::Append);
        shape.save(out, -1);
        out.flush();
        if (hasDisplay) shape.setAttribute(kDisplay, display);
    }
    document += item.frameEnd;
    item.stale = false;

    const auto known = std::find_if(item.parsed.begin(), item.parsed.end(),
                                    [&document](const Item::Parsed& p) { return p.document == document; });
    if (known != item.parsed.end()) {
        std::rotate(item.parsed.begin(), known, known + 1);
        return;
    }
    Item::Parsed p;
    p.document = document;
    p.renderer = std::make_unique<QSvgRenderer>();
    p.renderer->load(document);
    p.serial = ++parsedCount_;
    p.box = p.renderer->transformForElement(kItemId).mapRect(p.renderer->boundsOnElement(kItemId));
    item.parsed.insert(item.parsed.begin(), std::move(p));
    if (item.parsed.size() > kParsedPerItem) item.parsed.pop_back();
}

QRect SchemeView::placedBounds(const Item& item) const {
    // Where the renderer places the item, with a margin for antialiasing and for glyphs
    // that reach past their text box.
    const QSizeF size = drawnSize();
    const QRectF box = item.current().box;
    const QRectF view = item.current().renderer->viewBoxF();
    if (box.isEmpty() || view.isEmpty()) return {};
    const qreal sx = size.width() / view.width(), sy = size.height() / view.height();
    const QRectF pixels((box.x() - view.x()) * sx, (box.y() - view.y()) * sy, box.width() * sx, box.height() * sy);
    const int margin = 2 + int(std::min(pixels.width(), pixels.height()) / 4);
    return pixels.toAlignedRect().adjusted(-margin, -margin, margin, margin);
}

QRect SchemeView::inkBounds(const Item& item, const QRect& guess, qreal dpr) const {
    // The pixels the item draws on, found by drawing it alone: first within `guess`, else
    // over the whole image.
    const QSizeF size = drawnSize();
    const QRect all = drawnRect();
    for (const QRect& area : {guess & all, all}) {
        if (area.isEmpty()) continue;
        QImage scratch(QSize(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr))),
                       QImage::Format_ARGB32_Premultiplied);
        scratch.setDevicePixelRatio(dpr);
        scratch.fill(Qt::transparent);
        {
            QPainter p(&scratch);
            smooth(p);
            p.translate(-area.topLeft());
            item.current().renderer->render(&p, QRectF(QPointF(0, 0), size));
        }
        int left = scratch.width(), right = -1, top = scratch.height(), bottom = -1;
        for (int y = 0; y < scratch.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
            int x = 0;
            while (x < scratch.width() && !line[x]) ++x;
            if (x == scratch.width()) continue;
            int last = scratch.width() - 1;
            while (!line[last]) --last;
            left = std::min(left, x);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        if (right < 0) {
            if (area == all) return {};
            continue;  // nothing where the renderer placed it: look everywhere
        }
        const bool cut = (left == 0 && area.left() > all.left()) || (top == 0 && area.top() > all.top()) ||
                         (right == scratch.width() - 1 && area.right() < all.right()) ||
                         (bottom == scratch.height() - 1 && area.bottom() < all.bottom());
        if (cut && area != all) continue;  // it reaches past the guess
        const QRect found(QPoint(int(std::floor(left / dpr)), int(std::floor(top / dpr))),
                          QPoint(int(std::ceil((right + 1) / dpr)) - 1, int(std::ceil((bottom + 1) / dpr)) - 1));
        return found.translated(area.topLeft()).adjusted(-1, -1, 1, 1);
    }
    return {};
}

SchemeElement* SchemeView::find(const QString& name) const {
    return byName_.value(name, nullptr);
}

void SchemeView::setVisible(SchemeElement* element, bool visible) {
    if (!element || element->visible == visible) return;
    element->visible = visible;
    element->node.setAttribute(kDisplay, visible ? kInline : kNone);
    if (element->ofScene)
        visibilityChanged(element->nodeItems);
    else
        itemsChanged(element->nodeItems, element->node);
    changed(true);
}

void SchemeView::setText(SchemeElement* element, const QString& text) {
    if (!element || element->textData.isNull() || element->text == text) return;
    element->text = text;
    element->textData.setData(text);
    itemsChanged(element->textItems, element->textData);
    changed(true);
}

void SchemeView::setGradientStart(SchemeElement* element, const QColor& color) {
    if (!element || !color.isValid() || element->brushNode.isNull()) return;
    const QColor c = opaque(color);
    if (element->brush == c) return;
    element->brush = c;
    element->brushNode.setAttribute(element->brushAttribute, c.name(QColor::HexRgb));
    itemsChanged(element->brushItems, element->brushNode);
    changed(true);
}

void SchemeView::itemsChanged(const std::vector<int>& items, const QDomNode& node) {
    // The pixels they covered are to be drawn again; those they cover next are added when
    // their documents are made again (render).
    for (const int i : items) {
        Item& item = *items_[i];
        if (!isInside(node, item.leaf)) item.frameStart.clear();
        if (item.shown && !item.reach.isEmpty()) pending_.push_back(item.reach);
        item.stale = true;
    }
}

void SchemeView::visibilityChanged(const std::vector<int>& items) {
    for (const int i : items) {
        Item& item = *items_[i];
        const bool shown = std::none_of(item.groups.begin(), item.groups.end(), hidden) && !hidden(item.leaf);
        if (shown == item.shown) continue;
        item.shown = shown;
        // A stale item adds its new bounds when it is parsed again.
        if (!item.reach.isEmpty()) pending_.push_back(item.reach);
    }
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
    if (document)
        documentDirty_ = documentDirty_ || wholeDocument_;
    else
        wholeDirty_ = true;  // the page brush, the zoom or the size
    if (dirty_) return;  // already scheduled (or waiting for the view to be shown)
    dirty_ = true;
    schedule();
}

void SchemeView::schedule() {
    if (redrawTimer_.isActive()) return;
    qint64 wait = 0;
    if (sinceRender_.isValid()) wait = std::max<qint64>(0, minRedrawInterval_ - sinceRender_.elapsed());
    redrawTimer_.start(int(wait), this);
}

void SchemeView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != redrawTimer_.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    redrawTimer_.stop();
    // A hidden view is drawn when it is shown again (showEvent).
    if (!dirty_ || !QWidget::isVisible()) return;
    render();
    updateDrawn();
}

void SchemeView::flush() {
    if (!dirty_) return;
    render();
    updateDrawn();
}

void SchemeView::updateDrawn() {
    if (lastRedrawRegion_.isEmpty()) return;
    if (lastRedrawRegion_.boundingRect().contains(rect()))
        update();
    else
        update(lastRedrawRegion_);
}

void SchemeView::render() {
    redrawTimer_.stop();
    dirty_ = false;
    lastRedrawRegion_ = QRegion();
    if (!loaded_) return;
    const QSizeF size = drawnSize();
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    bool whole = wholeDirty_ || drawnClip_ != rect();
    if (image_.size() != pixels || image_.devicePixelRatio() != dpr) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        whole = true;
    }
    image_.setDevicePixelRatio(dpr);
    if (wholeDocument_)
        renderWhole();
    else
        renderItems(dpr, whole);
    wholeDirty_ = false;
    pending_.clear();
    drawnClip_ = rect();
    ++renderCount_;
    sinceRender_.start();
}

void SchemeView::renderWhole() {
    if (documentDirty_) {
        renderer_->load(document_.toByteArray(-1));
        documentDirty_ = false;
    }
    const QSizeF size = drawnSize();
    image_.fill(pageBrush_);
    {
        QPainter p(&image_);
        smooth(p);
        // Only what the panel shows is rasterised; the rest of the page stays page brush.
        p.setClipRect(rect());
        renderer_->render(&p, QRectF(QPointF(0, 0), size));
    }
    lastRedrawRegion_ = QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize()) & rect();
}

void SchemeView::renderItems(qreal dpr, bool whole) {
    const QSizeF size = drawnSize();
    const QRect all = drawnRect();
    const qreal scale = zoom_ / 100.0 * dpr;
    std::vector<QRect> areas = std::move(pending_);
    pending_.clear();
    if (whole) tiles_.clear();
    for (auto& item : items_) {
        if (!item->stale && !whole) continue;
        if (item->stale) rebuild(*item);
        // The pixels of a document are found once, by drawing it alone: the bounds are
        // exact, whatever the text or the font.
        Item::Parsed& current = item->current();
        if (current.inkScale != scale) {
            current.ink = inkBounds(*item, placedBounds(*item), dpr);
            current.inkScale = scale;
        }
        item->bounds = current.ink;
        // An item that changes is drawn again over all it has covered lately: the same area
        // for a reading whatever its value, so that its pixels can come from a tile.
        item->reach = whole ? item->bounds : item->reach | item->bounds;
        if (item->shown && !item->reach.isEmpty()) areas.push_back(item->reach);
    }
    if (whole) {
        image_.fill(pageBrush_);
        areas = {all};
    }
    // Only what the panel shows is rasterised; the rest of the page stays page brush.
    for (QRect& r : areas) r &= all & rect();
    disjoin(areas);
    lastRedrawRegion_ = QRegion();
    for (const QRect& r : areas) lastRedrawRegion_ += r;
    if (areas.empty()) return;

    // Each area is filled and drawn over once, under a rectangular clip: Qt draws the same
    // pixels there as without the clip (a clip of many rectangles rounds antialiased edges
    // differently). An area whose items are drawn by the same documents as before takes
    // its pixels from the tile kept then.
    // Tiles are kept where an area is a whole number of image pixels.
    const bool tiles = !whole && dpr == std::floor(dpr);
    QPainter p(&image_);
    smooth(p);
    for (const QRect& area : areas) {
        std::vector<quint64> key{quint64(pageBrush_.rgba())};
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const Item& item = *items_[i];
            if (item.shown && area.intersects(item.bounds)) key.insert(key.end(), {quint64(i), item.current().serial});
        }
        const QRect pixels = QRect(QPoint(int(area.x() * dpr), int(area.y() * dpr)),
                                   QSize(int(std::ceil(area.width() * dpr)), int(std::ceil(area.height() * dpr)))) &
                             image_.rect();
        if (tiles) {
            const auto tile = std::find_if(tiles_.begin(), tiles_.end(),
                                           [&](const Tile& t) { return t.area == area && t.key == key; });
            if (tile != tiles_.end()) {
                const qsizetype bytes = qsizetype(pixels.width()) * 4;
                for (int y = 0; y < pixels.height(); ++y)
                    std::memcpy(image_.scanLine(pixels.y() + y) + qsizetype(pixels.x()) * 4,
                                tile->pixels.constScanLine(y), size_t(bytes));
                std::rotate(tiles_.begin(), tile, tile + 1);
                continue;
            }
        }
        p.setClipRect(area);
        if (!whole) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(area, pageBrush_);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        for (const auto& item : items_)
            if (item->shown && area.intersects(item->bounds)) item->current().renderer->render(&p, QRectF(QPointF(0, 0), size));
        if (tiles) {
            tiles_.insert(tiles_.begin(), Tile{area, std::move(key), image_.copy(pixels)});
            if (tiles_.size() > kTiles) tiles_.pop_back();
        }
    }
}

QSizeF SchemeView::drawnSize() const { return documentSize_ * (zoom_ / 100.0); }

QRect SchemeView::drawnRect() const {
    const QSizeF size = drawnSize();
    return QRect(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize SchemeView::sizeHint() const {
    if (documentSize_.isEmpty()) return QWidget::sizeHint();
    return drawnRect().size();
}

void SchemeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (dirty_) schedule();
}

void SchemeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // What the panel showed was all that was drawn: a new size is drawn whole.
    if (!image_.isNull() && rect() != drawnClip_) changed(false);
}

void SchemeView::paintEvent(QPaintEvent* event) {
    // Nothing drawn yet (first show): draw once now rather than show an empty page.
    if (dirty_ && image_.isNull()) render();
    QPainter p(this);
    const QRect drawn =
        loaded_ && !image_.isNull() ? QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize()) : QRect();
    const qreal dpr = image_.devicePixelRatio();
    for (const QRect& r : event->region()) {
        const QRect inside = r & drawn;
        if (inside != r) p.fillRect(r, pageBrush_);
        if (!inside.isEmpty())
            p.drawImage(inside, image_,
                        QRectF(inside.x() * dpr, inside.y() * dpr, inside.width() * dpr, inside.height() * dpr));
    }
}
