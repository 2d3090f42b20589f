#pragma once
// Display of a vector scheme: an SVG document (SVG Tiny 1.2, as Qt SVG draws it) whose
// elements are found by their `id` and can be shown or hidden, recoloured and given a text.
//
// The document is kept as a DOM. The setters only compare and change attributes of that DOM
// (a hash look-up was done once by find()), so a caller may set every element on every
// change of its data: the DOM is serialised, reloaded into a QSvgRenderer and drawn into a
// cached image later, at most once per minRedrawInterval(), and once for a whole burst of
// changes. paintEvent() only copies that image.
//
// Drawing: the page brush fills the widget; the document is drawn at its own size in user
// units times zoom()/100, at the top-left corner, and clipped by the widget (no scaling to
// fit). A drawing meant for a panel of W x H pixels at zoom Z keeps its content inside the
// first W*100/Z x H*100/Z user units.
#include <QColor>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTimer>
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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void clear();
    void index(const QDomElement& root);
    void resolveText(SchemeElement& e);
    void resolveBrush(SchemeElement& e);
    void changed(bool document);
    void schedule();
    void render();

    QDomDocument document_;
    std::vector<std::unique_ptr<SchemeElement>> elements_;
    QHash<QString, SchemeElement*> byName_;
    std::unique_ptr<QSvgRenderer> renderer_;
    bool loaded_ = false;
    QSizeF documentSize_;

    QColor pageBrush_{Qt::white};
    int zoom_ = 100;

    bool dirty_ = false;          // the image is behind
    bool documentDirty_ = false;  // the renderer is behind the DOM
    int minRedrawInterval_ = 100;
    QTimer redrawTimer_;
    QElapsedTimer sinceRender_;
    int renderCount_ = 0;
    QImage image_;
};
