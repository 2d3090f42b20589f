#pragma once
// The main window for a test: the machine's serial ports hidden (TestPorts), every box
// scripted (ScriptedDialogs), and one of two lines on COM1:
//   FakeWindow  an in-memory line (FakeChannel): the test plays the device, feeding
//               answers and reading the frames sent; no pseudo-terminal, no waiting.
//   SimWindow   the program's real serial channel on a pseudo-terminal, with tirma2-sim
//               as the device.
#include <QLabel>
#include <QStringList>

#include <memory>

#include "app/TForm1.h"
#include "frameworks/scheme/SchemeView.h"
#include "link/SerialChannel.h"
#include "support/FakeChannel.h"
#include "support/Frames.h"
#include "support/ScriptedDialogs.h"
#include "support/SimProcess.h"
#include "support/TestPorts.h"

class WindowBase {
public:
    TestPorts ports;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;

    // The control named `name` (the name the window gives it); nullptr with a warning.
    template <class T = QWidget>
    T* child(const char* name) const {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w) qWarning("no control %s", name);
        return w;
    }
    // What a value label shows, or will show at the next drawing of the page.
    QString shown(const char* label) const { return form->diagnostics().liveView().text(child<QLabel>(label)); }
    // Draws every pending value and the diagram now.
    void flush() { form->diagnostics().flushView(); }

    device::Device& core() { return form->core(); }
    device::Poll& poll() { return form->core().poll(); }
    device::Ticker& timer2() { return form->core().poll().watchdog(); }
    // One tick of the poll watchdog.
    void tick() { poll().tick(); }
    // The device core publishes a configuration with these inputs in use (bits 0-3, bit 5
    // the permission contact) and input types (two bits each), as a configuration answer
    // would, without the answer's own message.
    void inputsConfigured(std::uint8_t inUse, std::uint8_t types) {
        config::RecordBytes bytes{};
        bytes[5] = inUse;
        bytes[32] = types;
        emit core().configuration().received(config::ConfigRecord::decode(bytes.data()), bytes);
    }

    SchemeView* scheme() const { return form->diagnostics().widgets().FlexP1; }
    bool visible(const char* element) const { return scheme()->isVisible(scheme()->find(QLatin1String(element))); }
    QColor brush(const char* element) const {
        return scheme()->gradientStart(scheme()->find(QLatin1String(element)));
    }
    QString schemeText(const char* element) const { return scheme()->text(scheme()->find(QLatin1String(element))); }

protected:
    WindowBase() = default;
    ~WindowBase() = default;
};

class FakeWindow : public WindowBase {
public:
    FakeChannel line;

    // `schemePath`: the diagram's scheme file, tirma2.fxd beside the program unless given.
    explicit FakeWindow(const QString& schemePath = QString()) {
        line.lineOpen = false;
        ports.link(1, QStringLiteral("/dev/null"));
        form = std::make_unique<TForm1>(line, dialogs, schemePath);
    }
    ~FakeWindow() { form.reset(); }

    // The device answers with `frame`.
    void answer(const QByteArray& frame) { line.feed(frame); }
    // Frames sent since the last call.
    QList<QByteArray> sent() { return line.takeWritten(); }
    // The device answers a configuration read (all 69 bytes zero): the pages now hold a
    // configuration of this device. The box that says so is taken away again.
    void configurationLoaded() {
        const int boxes = int(dialogs.boxes.size());
        answer(frameBytes(core().deviceNumber(), 2, QByteArray(config::kRecordSize, '\0')));
        dialogs.boxes.resize(boxes);
    }
};

class SimWindow : public WindowBase {
public:
    SimProcess sim;
    devlink::SerialChannel cp1;

    // tirma2-sim on COM1 with `simArgs`.
    explicit SimWindow(const QStringList& simArgs = {})
        : sim(QStringList{QStringLiteral("--com"), QStringLiteral("1")} + simArgs) {
        form = std::make_unique<TForm1>(cp1, dialogs);
    }
    ~SimWindow() { form.reset(); }
};
