#pragma once
// Signal connections a command makes for one step, undone when the step is over.
#include <QList>
#include <QMetaObject>
#include <QObject>

namespace cli {

class Connections {
public:
    Connections() = default;
    ~Connections() {
        for (const QMetaObject::Connection& c : list_) QObject::disconnect(c);
    }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    Connections& operator<<(const QMetaObject::Connection& c) {
        list_ << c;
        return *this;
    }

private:
    QList<QMetaObject::Connection> list_;
};

}  // namespace cli
