#pragma once
// Buttons that are enabled and disabled together, such as those that need a configuration
// read from the device. A button added starts disabled.
#include <QAbstractButton>
#include <QList>
#include <QPointer>

class EnableGroup {
public:
    void add(QAbstractButton* button) {
        button->setEnabled(false);
        buttons_.append(button);
    }
    void setEnabled(bool enabled) {
        for (const auto& b : buttons_)
            if (b) b->setEnabled(enabled);
    }

private:
    QList<QPointer<QAbstractButton>> buttons_;
};
