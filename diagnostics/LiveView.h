#pragma once
// Coalesced drawing of the values that change on every answer. The poll path records the
// latest value of each field here; the widgets are set a few tens of times a second at
// most, each one only when its value has changed.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QLabel;

namespace diag {

class LiveView : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 100;

    explicit LiveView(QObject* parent = nullptr);

    void setInterval(int ms) { timer_.setInterval(ms); }

    // The label shows `text` at the next flush (nothing happens when it already will).
    void setText(QLabel* label, const QString& text);
    // What the label shows, or will show at the next flush.
    QString text(const QLabel* label) const;
    // Counter in a static text: read as a decimal number, add one, write back.
    void raise(QLabel* label);

    // Any other widget change, keyed by the widget: the latest change per key is applied.
    void defer(QObject* key, std::function<void()> apply);

    // Applies every pending change now.
    void flush();
    bool pending() const { return !texts_.isEmpty() || !changes_.isEmpty(); }

private:
    void schedule();

    QTimer timer_;
    QHash<const QLabel*, QPair<QPointer<QLabel>, QString>> texts_;
    QHash<QObject*, std::function<void()>> changes_;
};

}  // namespace diag
