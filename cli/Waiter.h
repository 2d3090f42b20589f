#pragma once
// How a command waits for the device: the event loop runs until the command says it is
// done, a reply of the core ends without its answer (each reply owns its time-out and its
// attempts), the line fails, or an interrupt comes. A request sent without a reply (the
// poll) is timed here, per request, as the poll's watchdog counts it. An interrupt while an
// answer is on its way waits for that answer (or its time-out) and ends the wait right after
// it, whatever the core asks next.
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class QEventLoop;

namespace device {
class Device;
}  // namespace device
namespace devlink {
class Reply;
}  // namespace devlink

namespace cli {

class Interrupts;

class Waiter : public QObject {
    Q_OBJECT
public:
    enum class End { Done, TimedOut, Interrupted, LineLost };

    Waiter(device::Device& core, Interrupts& interrupts, int timeoutMs, QObject* parent = nullptr);
    ~Waiter() override;

    // Runs the event loop until one of the ends.
    End wait();
    // The command has what it waited for (called from its slots).
    void done();

    // Operations with timers of their own (a speed change, the search) end by themselves:
    // no request time-out applies while they run.
    void setRequestTimeout(bool on) { timeoutOn_ = on; }
    // Operations that settle a lost answer themselves (a write, whose read-back tells what the
    // unit holds) end by their own outcome: a reply without its answer does not end the wait.
    void setRepliesSettled(bool on) { repliesSettled_ = on; }
    // Answers lost on the way and asked for again (or given up on), over the whole run.
    int lostAnswers() const { return lost_; }
    // While false an interrupt is only noted: the operation in progress (a speed change) is
    // carried to its end first.
    void setInterruptible(bool on);

    // An interrupt came (the command is to send no request of its own after it).
    bool interrupted() const { return signal_ != 0; }
    bool interruptible() const { return interruptible_; }
    // A request was sent and its answer has not come.
    bool awaitingAnswer() const { return inFlight_; }
    // The exit status of the interrupt: 128 + the signal.
    int interruptStatus() const { return 128 + signal_; }
    // The last wait ran out of time (also when it ended as Interrupted).
    bool timedOut() const { return timedOut_; }
    // After TimedOut: the request that went unanswered, in words, and its kind in English.
    QString unansweredRequest() const;
    QString unansweredKind() const;
    // How often that request was sent before the wait gave up on it.
    int unansweredAttempts() const { return unansweredAttempts_; }
    int timeoutMs() const { return timeoutMs_; }
    // After LineLost: what happened to the line.
    const QString& lineFailure() const { return lineFailure_; }

signals:
    // An interrupt came: a command that keeps the line busy by itself (the poll) stops now.
    void interruptRequested();

private:
    void end(End e);
    void onSent(const QByteArray& frame);
    void onReplyEnded(const devlink::Reply* reply);
    void onInterrupt(int signal);

    device::Device& core_;
    int timeoutMs_;
    QTimer timer_;
    QEventLoop* loop_ = nullptr;
    std::optional<End> ended_;
    bool timeoutOn_ = true;
    bool repliesSettled_ = false;
    int lost_ = 0;
    int unansweredAttempts_ = 1;
    bool interruptible_ = true;
    bool inFlight_ = false;
    bool shortAnswer_ = false;
    bool timedOut_ = false;  // the request in flight got an answer too short to use
    QByteArray lastFrame_;
    int signal_ = 0;
    QString lineFailure_;
};

}  // namespace cli
