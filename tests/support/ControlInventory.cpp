/*
 * Builds a JSON inventory of the named widgets and timers under a window, saves and loads it as a
 * file, and lists how two inventories differ. controlInventory collects buddy captions once, then
 * walks every descendant and hands each kept object to describe. describe stacks groups of keys
 * through when, so an object that casts to several types gets the keys of each, and a later insert
 * overwrites an earlier key of the same name. inventoryDifferences walks the sorted union of
 * control names and then of each entry's keys, and renders values with shown.
 */
#include "ControlInventory.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "frameworks/widgets/Controls.h"
#include "frameworks/widgets/StringGrid.h"

namespace {

using Captions = QHash<const QWidget*, QString>;

// Runs `add` on the entry when the object is a T or derives from one.
template <class T, class F>
void when(const QObject* o, QJsonObject& e, F add) {
    // qobject_cast also matches subclasses, so a QCheckBox passes both the QWidget and the
    // QAbstractButton calls.
    if (const T* t = qobject_cast<const T*>(o)) add(t, e);
}

void putIfNotEmpty(QJsonObject& e, const QString& key, const QString& text) {
    // An empty text leaves the key out rather than storing "", so a comparison reports it as
    // "(absent)".
    if (!text.isEmpty()) e.insert(key, text);
}

// The text of the first label (in tree order) that names each widget as its buddy.
Captions captionsUnder(const QWidget* root) {
    // findChildren searches recursively in tree order. The contains check keeps the first label
    // that names a widget, so a second label for the same buddy is ignored.
    Captions captions;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->buddy() && !captions.contains(l->buddy())) captions.insert(l->buddy(), l->text());
    return captions;
}

const QGroupBox* enclosingGroup(const QObject* o) {
    // The search starts at the parent, so a group box is never its own group, and the nearest
    // enclosing box wins.
    for (const QObject* p = o->parent(); p; p = p->parent())
        if (const auto* g = qobject_cast<const QGroupBox*>(p)) return g;
    return nullptr;
}

// Tab texts of the tab pages that hold `o` (a page holds itself), outer to inner. A page of
// a QTabWidget is a child of the tab widget's stack.
QString pageOf(const QObject* o) {
    QStringList pages;
    // Walks from o outward. The loop stops at the top object, which has no parent, so that object
    // is never tested as a page.
    for (const QObject* p = o; p && p->parent(); p = p->parent()) {
        // p->parent()->parent() may be null; qobject_cast then yields null and the step is
        // skipped.
        const auto* tabs = qobject_cast<const QTabWidget*>(p->parent()->parent());
        const auto* page = qobject_cast<const QWidget*>(p);
        if (!tabs || !page || !qobject_cast<const QStackedWidget*>(p->parent())) continue;
        // prepend puts outer pages first. For example, a spin box on page "Inputs" of a tab widget
        // that sits on page "Settings" gives "Settings / Inputs".
        if (const int i = tabs->indexOf(page); i >= 0) pages.prepend(tabs->tabText(i));
    }
    return pages.join(QStringLiteral(" / "));
}

// Qt names the inner parts of its own widgets "qt_..."; a tab bar's scroll buttons are named
// without that prefix.
bool isQtInnerPart(const QObject* o) {
    // Anything whose parent is a QTabBar is dropped, whatever its name.
    return o->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QTabBar*>(o->parent());
}

QJsonArray rectArray(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QJsonObject describe(const QObject* o, const Captions& captions) {
    // "class" is the only key every entry has. It is the most-derived class name from the
    // meta-object.
    QJsonObject e{{QStringLiteral("class"), QString::fromLatin1(o->metaObject()->className())}};

    when<QWidget>(o, e, [&](const QWidget* w, QJsonObject& e) {
        e.insert(QStringLiteral("enabled"), w->isEnabled());
        // geometry() is relative to the parent widget, so moving a container changes only the
        // container's own entry.
        e.insert(QStringLiteral("geometry"), rectArray(w->geometry()));
        putIfNotEmpty(e, QStringLiteral("caption"), captions.value(w));
        putIfNotEmpty(e, QStringLiteral("toolTip"), w->toolTip());
        putIfNotEmpty(e, QStringLiteral("accessibleName"), w->accessibleName());
        putIfNotEmpty(e, QStringLiteral("accessibleDescription"), w->accessibleDescription());
        putIfNotEmpty(e, QStringLiteral("page"), pageOf(w));
        if (const QGroupBox* g = enclosingGroup(w)) e.insert(QStringLiteral("group"), g->title());
    });

    // The control's own text.
    when<QLabel>(o, e, [](const QLabel* l, QJsonObject& e) { e.insert(QStringLiteral("text"), l->text()); });
    when<QAbstractButton>(o, e, [](const QAbstractButton* b, QJsonObject& e) {
        e.insert(QStringLiteral("text"), b->text());
        if (b->isCheckable()) e.insert(QStringLiteral("checked"), b->isChecked());
    });
    when<QLineEdit>(o, e, [](const QLineEdit* l, QJsonObject& e) {
        e.insert(QStringLiteral("text"), l->text());
        e.insert(QStringLiteral("maxLength"), l->maxLength());
        e.insert(QStringLiteral("readOnly"), l->isReadOnly());
    });
    when<QGroupBox>(o, e, [](const QGroupBox* g, QJsonObject& e) { e.insert(QStringLiteral("text"), g->title()); });

    // Ranges, lists and states.
    when<QSpinBox>(o, e, [](const QSpinBox* s, QJsonObject& e) {
        e.insert(QStringLiteral("min"), s->minimum());
        e.insert(QStringLiteral("max"), s->maximum());
        e.insert(QStringLiteral("step"), s->singleStep());
        e.insert(QStringLiteral("value"), s->value());
    });
    when<QComboBox>(o, e, [](const QComboBox* c, QJsonObject& e) {
        QJsonArray items;
        for (int i = 0; i < c->count(); ++i) items.append(c->itemText(i));
        e.insert(QStringLiteral("items"), items);
        e.insert(QStringLiteral("current"), c->currentIndex());
        e.insert(QStringLiteral("editable"), c->isEditable());
    });
    when<QProgressBar>(o, e, [](const QProgressBar* b, QJsonObject& e) {
        e.insert(QStringLiteral("min"), b->minimum());
        e.insert(QStringLiteral("max"), b->maximum());
        e.insert(QStringLiteral("value"), b->value());
    });
    when<QTabWidget>(o, e, [](const QTabWidget* t, QJsonObject& e) {
        QJsonArray tabs;
        for (int i = 0; i < t->count(); ++i) tabs.append(t->tabText(i));
        e.insert(QStringLiteral("tabs"), tabs);
        e.insert(QStringLiteral("current"), t->currentIndex());
    });
    when<StringGrid>(o, e, [](const StringGrid* g, QJsonObject& e) {
        QJsonArray widths, header;
        for (int c = 0; c < g->columnCount(); ++c) {
            widths.append(g->columnWidth(c));
            header.append(g->cell(c, 0));
        }
        e.insert(QStringLiteral("columns"), g->columnCount());
        e.insert(QStringLiteral("rows"), g->gridRowCount());
        e.insert(QStringLiteral("columnWidths"), widths);
        e.insert(QStringLiteral("header"), header);
    });
    when<Lamp>(o, e, [](const Lamp* l, QJsonObject& e) {
        // QColor::name() gives the "#rrggbb" form.
        e.insert(QStringLiteral("outline"), l->outline().name());
        e.insert(QStringLiteral("fill"), l->fill().name());
    });
    when<QTimer>(o, e, [](const QTimer* t, QJsonObject& e) {
        e.insert(QStringLiteral("interval"), t->interval());
        e.insert(QStringLiteral("singleShot"), t->isSingleShot());
        e.insert(QStringLiteral("active"), t->isActive());
    });
    return e;
}

// A value as it reads in JSON (strings quoted, so leading and trailing spaces show).
QString shown(const QJsonValue& v) {
    if (v.isUndefined()) return QStringLiteral("(absent)");
    // QJsonDocument holds only arrays or objects, so the value is wrapped in a one-element array.
    // Its compact text, e.g. [" x"], then loses its brackets to leave " x" in quotes.
    const QByteArray json = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QStringList unionOfKeys(const QJsonObject& a, const QJsonObject& b) {
    // Sorting gives the name order of the report, and removeDuplicates drops keys that both
    // objects have.
    QStringList keys = a.keys() + b.keys();
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

}  // namespace

QJsonObject controlInventory(const QWidget* root) {
    QJsonObject inventory;
    // A null root yields an empty inventory.
    if (!root) return inventory;
    const Captions captions = captionsUnder(root);
    // findChildren is recursive and excludes root itself.
    for (const QObject* o : root->findChildren<QObject*>()) {
        const QString name = o->objectName();
        if (name.isEmpty() || isQtInnerPart(o)) continue;
        if (!o->isWidgetType() && !qobject_cast<const QTimer*>(o)) continue;
        QString key = name;
        // Suffixes follow tree order. Three children named "ok" become "ok", "ok#2" and "ok#3", so
        // reordering children can change which entry gets which key.
        for (int n = 2; inventory.contains(key); ++n) key = name + QLatin1Char('#') + QString::number(n);
        inventory.insert(key, describe(o, captions));
    }
    return inventory;
}

void writeInventory(const QJsonObject& inventory, const QString& path) {
    // The folder is created first because QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // The || chain stops at the first failed step. QSaveFile replaces the target only on commit,
    // so any failure leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(inventory).toJson(QJsonDocument::Indented)) < 0 ||
        !file.commit())
        qWarning("cannot write the control inventory %s: %s", qPrintable(path), qPrintable(file.errorString()));
}

QJsonObject readInventory(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("cannot read the control inventory %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return {};
    }
    QJsonParseError error;
    // The parse error is passed in only to fill the warning text.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) qWarning("%s is not a control inventory: %s", qPrintable(path), qPrintable(error.errorString()));
    // object() returns an empty object for a document that is not an object, so a bad file reads
    // as an empty inventory.
    return doc.object();
}

QStringList inventoryDifferences(const QJsonObject& expected, const QJsonObject& actual) {
    QStringList lines;
    for (const QString& name : unionOfKeys(expected, actual)) {
        // A control present on one side only gets a single line, and its keys are not compared.
        if (!actual.contains(name)) {
            lines << QStringLiteral("missing control: %1").arg(name);
            continue;
        }
        if (!expected.contains(name)) {
            lines << QStringLiteral("unexpected control: %1").arg(name);
            continue;
        }
        const QJsonObject want = expected.value(name).toObject();
        const QJsonObject got = actual.value(name).toObject();
        for (const QString& key : unionOfKeys(want, got)) {
            // A key absent on one side reads as an undefined value. That differs from any stored
            // value and is shown as "(absent)".
            if (want.value(key) != got.value(key))
                lines << QStringLiteral("%1.%2: expected %3, got %4").arg(name, key, shown(want.value(key)), shown(got.value(key)));
        }
    }
    return lines;
}
