/*
 * Provides three small widgets. SpinEdit rejects non-integer text while it is typed and clamps
 * out-of-range text in fixup. It sends text changes from its line edit and from itself through one
 * deduplicating slot into editTextChanged. Lamp paints an outlined circle and keeps its accessible
 * description in step with whether it is lit. makeStaticText builds a sunken, centred label on a
 * filled base background.
 */
#include "Controls.h"

#include <QLineEdit>
#include <QPainter>

SpinEdit::SpinEdit(int minimum, int maximum, int step, int initial, QWidget* parent) : QSpinBox(parent) {
    setRange(minimum, maximum);
    setSingleStep(step);
    setValue(initial);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    setKeyboardTracking(false);
    // Seeded so that a first textNow call carrying the unchanged text emits nothing.
    lastText_ = text();
    // Keys reach the line edit; the program's changes come through the spin box (which
    // blocks the line edit's signals while it sets its text).
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textNow);
    connect(this, &QSpinBox::textChanged, this, &SpinEdit::textNow);
}

void SpinEdit::textNow(const QString& text) {
    // Both connections can deliver the same change, and this check makes it emit once.
    if (text == lastText_) return;
    lastText_ = text;
    emit editTextChanged(text);
}

int SpinEdit::readValue() const {
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    if (!ok) return minimum();
    return qBound(minimum(), v, maximum());
}

QValidator::State SpinEdit::validate(QString& text, int&) const {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+")) return QValidator::Intermediate;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) return QValidator::Invalid;
    // A number out of range is Intermediate rather than Invalid, so it can be typed and is then
    // clamped by fixup: with range 1..10, "25" becomes "10".
    return (v >= minimum() && v <= maximum()) ? QValidator::Acceptable : QValidator::Intermediate;
}

void SpinEdit::fixup(QString& input) const {
    bool ok = false;
    const int v = input.trimmed().toInt(&ok);
    // Text that is not an integer becomes the minimum.
    input = QString::number(ok ? qBound(minimum(), v, maximum()) : minimum());
}

namespace {
QString lampState(bool lit) { return lit ? QStringLiteral("горит") : QStringLiteral("не горит"); }
}  // namespace

Lamp::Lamp(const QColor& outline, QWidget* parent) : QWidget(parent), outline_(outline) {
    setFixedSize(18, 18);
    setAccessibleDescription(lampState(false));
}

void Lamp::setFill(const QColor& colour) {
    if (colour == fill_) return;
    const bool wasLit = isLit();
    fill_ = colour;
    // The description changes only when the lit state flips, not on every new fill colour.
    if (isLit() != wasLit) setAccessibleDescription(lampState(isLit()));
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(outline_, 2));
    p.setBrush(fill_);
    // The 1.5-pixel inset keeps the 2-pixel outline inside the 18×18 rect.
    p.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}

QLabel* makeStaticText(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    l->setBackgroundRole(QPalette::Base);
    return l;
}
