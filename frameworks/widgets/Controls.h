#pragma once
// Small widgets of the main window that Qt does not have as such.
#include <QColor>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>

// A numeric spin field. A typed value outside the range is pulled to the nearest bound
// when the field loses the focus; a value set by the program is shown clamped; read by
// the program, a text that is not an integer counts as the minimum.
class SpinEdit : public QSpinBox {
    Q_OBJECT
public:
    SpinEdit(int minimum, int maximum, int step, int initial, QWidget* parent = nullptr);

    // The value as the program reads it: the text as an integer (the minimum when it is
    // not one), clamped to the range.
    int readValue() const;

signals:
    // The text changed, by a key press, an arrow or the program: on every change, not only
    // when editing ends (QSpinBox::textChanged waits for that without keyboard tracking).
    void editTextChanged(const QString& text);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& input) const override;

private:
    void textNow(const QString& text);
    QString lastText_;
};

// A round indicator lamp with a coloured outline and a fill colour. It is lit with any
// fill but silver; its accessible description tells assistive technology which.
class Lamp : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kSilver{192, 192, 192};

    Lamp(const QColor& outline, QWidget* parent = nullptr);
    QColor fill() const { return fill_; }
    void setFill(const QColor& colour);
    bool isLit() const { return fill_ != kSilver; }
    QColor outline() const { return outline_; }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor outline_;
    QColor fill_ = kSilver;
};

// A sunken, centred static text (the counters and values of the pages).
QLabel* makeStaticText(const QString& name, const QString& text, QWidget* parent);
