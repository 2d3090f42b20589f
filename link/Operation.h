#pragma once
// A multi-step operation on the line (the report's reading chain, a speed change, the
// automatic 14400 setting, the search): an object that owns its steps and timers and ends
// with an outcome. The exchange holds at most one in progress: begin() ends the one before
// it (which stops its timers and reacts to nothing more), as the device allows only one
// conversation at a time.
#include <QObject>
#include <QString>

namespace devlink {

class Exchange;

class Operation : public QObject {
    Q_OBJECT
public:
    // `name`: how the frame trace calls it.
    Operation(Exchange& exchange, QString name, QObject* parent = nullptr);
    ~Operation() override;

    bool isCurrent() const;
    const QString& name() const { return name_; }

protected:
    Exchange& exchange() const { return exchange_; }
    // This operation is now the one in progress; the one before it is ended.
    void begin();
    // This operation is over (nothing happens when it is not the one in progress).
    void finish();
    // Another operation began: stop the timers, forget the steps.
    virtual void ended() {}

private:
    friend class Exchange;
    Exchange& exchange_;
    QString name_;
};

}  // namespace devlink
