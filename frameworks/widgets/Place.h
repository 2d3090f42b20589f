#pragma once
// Places the named controls of a page on their parent at fixed positions, each with its
// object name, caption, items, range, step and initial value.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "frameworks/widgets/Controls.h"

class Place {
public:
    explicit Place(QWidget* parent) : p_(parent) {}

    QLabel* label(const QString& text, int x, int y, int w, int h = 20, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = new QLabel(text, p_);
        l->setAlignment(a);
        l->setGeometry(x, y, w, h);
        return l;
    }
    // A caption label that names `buddy` for keyboard and screen-reader users.
    QLabel* caption(const QString& text, QWidget* buddy, int x, int y, int w, int h = 20) {
        QLabel* l = label(text, x, y, w, h);
        l->setBuddy(buddy);
        return l;
    }
    SpinEdit* spin(const char* name, int min, int max, int step, int initial, int x, int y, int w, int h = 22) {
        auto* s = new SpinEdit(min, max, step, initial, p_);
        s->setObjectName(QLatin1String(name));
        s->setGeometry(x, y, w, h);
        return s;
    }
    QCheckBox* check(const char* name, const QString& text, bool checked, int x, int y, int w, int h = 20) {
        auto* c = new QCheckBox(text, p_);
        c->setObjectName(QLatin1String(name));
        c->setChecked(checked);
        c->setGeometry(x, y, w, h);
        return c;
    }
    QRadioButton* radio(const char* name, const QString& text, bool checked, int x, int y, int w, int h = 20) {
        auto* r = new QRadioButton(text, p_);
        r->setObjectName(QLatin1String(name));
        r->setChecked(checked);
        r->setGeometry(x, y, w, h);
        return r;
    }
    QComboBox* combo(const char* name, const QStringList& items, int current, int x, int y, int w, int h = 22) {
        auto* c = new QComboBox(p_);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        c->setCurrentIndex(current);
        c->setGeometry(x, y, w, h);
        return c;
    }
    QPushButton* button(const char* name, const QString& text, int x, int y, int w, int h = 25) {
        auto* b = new QPushButton(text, p_);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        return b;
    }
    QLineEdit* edit(const char* name, const QString& text, int x, int y, int w, int h = 22) {
        auto* e = new QLineEdit(text, p_);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(x, y, w, h);
        return e;
    }
    // A sunken static text that shows a value. Its accessible name is the value it shows;
    // `what` says what the value is (its accessible description).
    QLabel* value(const char* name, const QString& text, const QString& what, int x, int y, int w, int h = 20) {
        QLabel* l = makeStaticText(QLatin1String(name), text, p_);
        l->setAccessibleDescription(what);
        l->setGeometry(x, y, w, h);
        return l;
    }
    QGroupBox* group(const QString& title, int x, int y, int w, int h) {
        auto* g = new QGroupBox(title, p_);
        g->setGeometry(x, y, w, h);
        return g;
    }
    QProgressBar* progress(const char* name, int max, int x, int y, int w, int h = 16) {
        auto* b = new QProgressBar(p_);
        b->setObjectName(QLatin1String(name));
        b->setRange(0, max);
        b->setValue(0);
        b->setTextVisible(false);
        b->setGeometry(x, y, w, h);
        return b;
    }

private:
    QWidget* p_;
};

// The eleven line speeds of the speed lists, by speed code.
inline QStringList speedItems() {
    return {QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"), QStringLiteral("2400"),
            QStringLiteral("4800"),  QStringLiteral("9600"),  QStringLiteral("14400"), QStringLiteral("19200"),
            QStringLiteral("38400"), QStringLiteral("57600"), QStringLiteral("115200")};
}
