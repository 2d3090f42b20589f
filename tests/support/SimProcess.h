#pragma once
// Runs tirma2-sim for a test and waits until its port link is in place.
#include <QProcess>
#include <QStringList>

class SimProcess {
public:
    explicit SimProcess(const QStringList& args) {
        proc_.setProgram(QStringLiteral(TIRMA2_SIM_PATH));
        proc_.setArguments(args);
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start();
        if (!proc_.waitForStarted(5000)) return;
        while (!startLine_.contains("/dev/") && proc_.waitForReadyRead(5000)) startLine_ += proc_.readAllStandardOutput();
    }
    ~SimProcess() { stop(); }
    bool started() const { return startLine_.contains("/dev/"); }
    QByteArray startLine() const { return startLine_; }
    // Ends the simulator (it removes its link) and returns what it printed after the start.
    QByteArray stop() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            if (!proc_.waitForFinished(5000)) proc_.kill();
            proc_.waitForFinished(2000);
        }
        return proc_.readAllStandardOutput();
    }
    QProcess& process() { return proc_; }

private:
    QProcess proc_;
    QByteArray startLine_;
};
