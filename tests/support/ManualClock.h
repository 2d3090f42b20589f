#pragma once
// A clock the test drives, in place of the system's: its tickers fire only when the test
// advances the time, each at its own interval, in the order of their due times. The PC's
// time moves with it.
#include <QDateTime>
#include <QList>
#include <QPointer>

#include <algorithm>
#include <limits>

#include "device/Clock.h"

class ManualTicker final : public device::Ticker {
public:
    ManualTicker(const char* name, int interval, QObject* parent, const qint64& now)
        : Ticker(parent), now_(now), interval_(interval) {
        setObjectName(QLatin1String(name));
    }
    void start() override {
        active_ = true;
        due_ = now_ + interval_;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    void setInterval(int ms) override {
        interval_ = ms;
        if (active_) due_ = now_ + interval_;
    }
    int interval() const override { return interval_; }

    qint64 due() const { return due_; }
    void fire() {
        due_ += interval_;
        emit timeout();
    }

private:
    const qint64& now_;
    int interval_;
    bool active_ = false;
    qint64 due_ = 0;
};

class ManualClock final : public device::Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 13), QTime(10, 0)))
        : start_(std::move(start)) {}

    QDateTime now() const override { return start_.addMSecs(ms_); }
    device::Ticker* ticker(const char* name, int interval, QObject* parent) override {
        auto* t = new ManualTicker(name, interval, parent, ms_);
        tickers_.append(t);
        return t;
    }

    // Moves the time on by `ms`, firing every ticker that falls due on the way.
    void advance(qint64 ms) {
        const qint64 until = ms_ + ms;
        while (ManualTicker* next = nextDue(until)) {
            ms_ = std::max(ms_, next->due());
            next->fire();
        }
        ms_ = until;
    }
    // Fires the next ticker to fall due (moving the time to it); false when none runs.
    bool step() {
        ManualTicker* next = nextDue(std::numeric_limits<qint64>::max());
        if (!next) return false;
        ms_ = std::max(ms_, next->due());
        next->fire();
        return true;
    }
    qint64 elapsedMs() const { return ms_; }

private:
    ManualTicker* nextDue(qint64 until) const {
        ManualTicker* best = nullptr;
        for (const auto& t : tickers_)
            if (t && t->isActive() && t->due() <= until && (!best || t->due() < best->due())) best = t;
        return best;
    }

    QDateTime start_;
    qint64 ms_ = 0;
    QList<QPointer<ManualTicker>> tickers_;
};
