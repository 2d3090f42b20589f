/*
 * Coalesces widget updates on a single-shot timer. The first pending change starts the timer, and
 * later changes only overwrite their entry. flush, on timeout or when called, empties both maps
 * and applies them.
 */
#include "LiveView.h"

#include <QLabel>

namespace diag {

LiveView::LiveView(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LiveView::flush);
}

void LiveView::schedule() {
    if (!timer_.isActive()) timer_.start();
}

void LiveView::setText(QLabel* label, const QString& text) {
    auto it = texts_.find(label);
    if (it != texts_.end()) {
        it->second = text;
        return;
    }
    // A label already showing this text gets no entry and does not start the timer.
    if (label->text() == text) return;
    texts_.insert(label, {QPointer<QLabel>(label), text});
    schedule();
}

QString LiveView::text(const QLabel* label) const {
    auto it = texts_.constFind(label);
    return it != texts_.constEnd() ? it->second : label->text();
}

void LiveView::raise(QLabel* label) { setText(label, QString::number(text(label).toLongLong() + 1)); }

void LiveView::defer(QObject* key, std::function<void()> apply) {
    changes_.insert(key, std::move(apply));
    schedule();
}

void LiveView::flush() {
    timer_.stop();
    // Both maps are swapped out before applying, so changes made during the flush land in fresh
    // maps. A label deleted meanwhile is skipped through its QPointer.
    const auto texts = std::exchange(texts_, {});
    for (const auto& [label, text] : texts) {
        if (label && label->text() != text) label->setText(text);
    }
    const auto changes = std::exchange(changes_, {});
    for (const auto& apply : changes) apply();
}

}  // namespace diag
