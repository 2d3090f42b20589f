#pragma once
// SIGINT and SIGTERM as a Qt signal: the handler only writes the signal's number into a
// pipe; the event loop reads it and emits interrupted(). The command in progress decides
// what to finish before it exits (see Waiter). Only one instance may exist.
#include <QObject>

class QSocketNotifier;

namespace cli {

class Interrupts : public QObject {
    Q_OBJECT
public:
    explicit Interrupts(QObject* parent = nullptr);
    ~Interrupts() override;

    // The first signal that came, or 0.
    int signal() const { return signal_; }

signals:
    void interrupted(int signal);

private:
    void onReadable();

    QSocketNotifier* notifier_ = nullptr;
    int signal_ = 0;
};

}  // namespace cli
