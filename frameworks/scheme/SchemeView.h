#pragma once
// Display of a vector scheme: an SVG document (SVG Tiny 1.2, as Qt SVG draws it) whose
// elements are found by their `id` and can be shown or hidden, recoloured and given a text.
//
// The document is kept as a DOM. The setters only compare and change attributes of that DOM
// (a hash look-up was done once by find()), so a caller may set every element on every
// change of its data. Drawing happens later, into a cached image, at most once per
// minRedrawInterval() and once for a whole burst of changes; paintEvent() only copies the
// part of that image it is asked for.
//
// The drawing is a scene of items built from the same document: each shape or text is an
// item, drawn by a QSvgRenderer of its own from a small document that holds the shape, the
// groups around it (their transforms and what they pass on) and the gradients it uses.
// A change touches only the items that depend on what changed: showing or hiding parses
// nothing; a new text or colour parses the small documents of the items that carry it,
// unless that document was parsed lately (a reading that goes to and fro, a toggling
// colour). The pixels an item draws on are found once per document, by drawing it alone.
// A redraw takes the pixels the changed items covered and cover, fills them with the page
// brush and draws over them, under a rectangular clip, every item that reaches them, in
// document order, or copies those pixels from a tile kept the last time the same
// documents were drawn there. The widget repaints only those pixels. The picture is meant
// to be, pixel for pixel, the one Qt SVG draws of the whole document (tst_schemeview
// checks it on the program's scheme in many states). A document with anything the
// scene does not model (<use>, <switch>, <a>, <image>, <style>, nested <svg>, SVG fonts,
// animation, viewport-fill, anything but gradients in <defs>) is drawn whole after each
// change instead: serialised, reloaded and drawn entire.
//
// Drawing: the page brush fills the widget; the document is drawn at its own size in user
// units times zoom()/100, at the top-left corner, and clipped by the widget (no scaling to
// fit). A drawing meant for a panel of W x H pixels at zoom Z keeps its content inside the
// first W*100/Z x H*100/Z user units.
#include <QBasicTimer>
#include <QColor>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QSvgRenderer;

// A named element of the loaded document. Opaque to callers; valid until the next load()
// or the destruction of its view.
struct SchemeElement;

class SchemeView : public QWidget {
    Q_OBJECT
public:
    explicit SchemeView(QWidget* parent = nullptr);
    ~SchemeView() override;

    // Reads and parses the document. On failure returns false, puts a short reason into
    // *error and leaves the view empty (it draws only the page brush); elements found
    // before are gone either way.
    bool load(const QString& path, QString* error = nullptr);
    bool isLoaded() const { return loaded_; }
    // Width and height of the document in user units (empty when nothing is loaded).
    QSizeF documentSize() const { return documentSize_; }

    void setPageBrush(const QColor& color);
    QColor pageBrush() const { return pageBrush_; }
    // Pixels per 100 user units; clamped to 1..1600.
    void setZoom(int percent);
    int zoom() const { return zoom_; }

    // The element whose id is exactly `name`; nullptr when there is none.
    SchemeElement* find(const QString& name) const;

    // Setters. A null element or an unchanged value does nothing.
    // Shows or hides through the `display` attribute.
    void setVisible(SchemeElement* element, bool visible);
    using QWidget::setVisible;
    // The content of the element's <text> (the element itself or its first <text>
    // descendant); plain text, with xml:space="preserve" in the document where leading
    // spaces matter.
    void setText(SchemeElement* element, const QString& text);
    // The element's brush colour: the first <stop> of the gradient its fill refers to, or
    // else its fill. A group without a fill of its own uses the first descendant that
    // has one. Alpha is ignored.
    void setGradientStart(SchemeElement* element, const QColor& color);

    // Read-back of what the setters (or the document) set.
    bool isVisible(const SchemeElement* element) const;
    using QWidget::isVisible;
    QString text(const SchemeElement* element) const;
    QColor gradientStart(const SchemeElement* element) const;

    // Redraws are at least this far apart (100 ms unless set).
    void setMinRedrawInterval(int ms);
    int minRedrawInterval() const { return minRedrawInterval_; }
    // Draws now if something changed since the last drawing.
    void flush();
    // Something changed that is not drawn yet.
    bool isDirty() const { return dirty_; }
    // How many times the document has been drawn into the cached image.
    int renderCount() const { return renderCount_; }
    // The last drawing: the whole document at the zoom over the page brush (null before
    // the first drawing and when nothing is loaded).
    const QImage& image() const { return image_; }
    // The part of image() that the last drawing drew again, in widget pixels: the whole
    // image after a load, a zoom, a page brush or a size change, or in whole-document mode.
    QRegion lastRedrawRegion() const { return lastRedrawRegion_; }
    // The document is drawn whole after each change (it holds something the scene of items
    // does not model).
    bool drawsWholeDocument() const { return wholeDocument_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Item;
    struct Tile;

    void clear();
    // The document's size at the zoom, in widget pixels, and the whole pixels it covers.
    QSizeF drawnSize() const;
    QRect drawnRect() const;
    void index(const QDomElement& root);
    void resolveText(SchemeElement& e);
    void resolveBrush(SchemeElement& e);
    bool buildItems(const QDomElement& root);
    std::vector<int> dependents(const QDomElement& node) const;
    void rebuild(Item& item);
    QRect placedBounds(const Item& item) const;
    QRect inkBounds(const Item& item, const QRect& guess, qreal dpr) const;
    void updateDrawn();
    void itemsChanged(const std::vector<int>& items, const QDomNode& node);
    void visibilityChanged(const std::vector<int>& items);
    void changed(bool document);
    void schedule();
    void render();
    void renderWhole();
    void renderItems(qreal dpr, bool whole);

    QDomDocument document_;
    std::vector<std::unique_ptr<SchemeElement>> elements_;
    QHash<QString, SchemeElement*> byName_;
    std::unique_ptr<QSvgRenderer> renderer_;  // the whole document (whole-document mode)
    bool loaded_ = false;
    QSizeF documentSize_;

    QColor pageBrush_{Qt::white};
    int zoom_ = 100;

    // The scene: every shape and text of the document in drawing order.
    std::vector<std::unique_ptr<Item>> items_;
    quint64 parsedCount_ = 0;     // documents parsed for items: names each one
    std::vector<Tile> tiles_;     // areas as last drawn, most recently used first
    bool wholeDocument_ = false;  // no scene: the document is drawn whole

    bool dirty_ = false;          // the image is behind
    bool documentDirty_ = false;  // whole-document mode: the renderer is behind the DOM
    bool wholeDirty_ = false;     // the whole image is to be drawn again
    std::vector<QRect> pending_;  // widget pixels to draw again (old bounds of changed items)
    QRegion lastRedrawRegion_;
    QRect drawnClip_;             // the widget rectangle the image was drawn for
    int minRedrawInterval_ = 100;
    QBasicTimer redrawTimer_;
    QElapsedTimer sinceRender_;
    int renderCount_ = 0;
    QImage image_;
};
