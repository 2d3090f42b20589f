// Bytes from the line, as the device (or noise on the line) could send them, through the
// frame assembler and the dispatcher into the real answer handlers of the main window.
//
// Input: byte 0 chooses the multi-step operation in progress and the request sent after it,
// byte 1 is that request's data byte 0 (a page number, a sub-code), bytes 2..5 choose the
// sizes of the receive notifications (1..64 bytes, in turn), and the rest is what arrives.
//
// One window for the whole run, on the in-memory line with every box scripted (questions
// answered No, file dialogs cancelled) and no report template, so nothing is written to
// disk. Before each input the line, the boxes and the exchange are put back to the same
// starting point. An error box that no feature of the program words (an exception of the
// standard library caught by the guard around the handlers) is a finding.
#include <QApplication>
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>

#include "app/TForm1.h"
#include "device/Protocol.h"
#include "support/FakeChannel.h"
#include "support/ScriptedDialogs.h"
#include "support/TestPorts.h"

namespace {

struct Fixture {
    TestPorts ports;
    ScriptedDialogs dialogs;
    FakeChannel line;
    std::unique_ptr<TForm1> form;

    Fixture() {
        line.lineOpen = false;
        ports.link(1, QStringLiteral("/dev/null"));
        form = std::make_unique<TForm1>(line, dialogs);
        // No template: a report chain ends at "template not found" and writes nothing.
        form->records().templatePath = ports.runtimeDir() + QStringLiteral("/no-template/prottirma2.doc");
        form->records().fallbackFolder = ports.runtimeDir() + QStringLiteral("/no-cache");
        dialogs.onShow = [](const dialogs::Box& box) {
            if (box.icon != dialogs::Icon::Error) return;
            for (QChar c : box.text)
                if (c.script() == QChar::Script_Cyrillic) return;
            if (box.text == QLatin1String("Port already open.") || box.text == QLatin1String("No such device.") ||
                box.text.startsWith(QLatin1String("Cannot change the port number")))
                return;
            std::fprintf(stderr, "unexpected error box: %s\n", qPrintable(box.text));
            std::abort();
        };
    }
};

// Both live as long as the process (kept here, so that they are not leaks).
QApplication* application = nullptr;
Fixture* fixture = nullptr;

// Request codes the program sends.
constexpr std::uint8_t kRequests[] = {0, 1, 2, 3, 4, 6, 7, 8, 15};

// Puts one of the multi-step operations in progress (or none), at one of its steps.
void startOperation(device::Device& core, int which) {
    core.exchange().endCurrent();
    switch (which) {
    case 1: core.report().start(); break;
    case 2: core.report().start(); core.report().takeConfiguration(); break;
    case 3: core.report().start(); core.report().takeConfiguration(); core.report().takeRecord(); break;
    case 4: core.speedChange().start(device::kSpeed14400); break;
    case 5: core.speedChange().start(device::kSpeed14400); core.speedChange().tick(); break;
    case 6: core.auto14400().start(); break;
    case 7: core.search().start(); break;
    default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    static int appArgc = 1;
    static char* appArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char*>("fuzz_frames")), nullptr};
    application = new QApplication(appArgc, appArgv);
    fixture = new Fixture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    Fixture& f = *fixture;
    f.dialogs.boxes.clear();
    f.dialogs.answers.clear();
    f.dialogs.fileNames.clear();
    f.dialogs.proposedNames.clear();
    f.line.written.clear();
    f.line.input.clear();
    f.line.lineOpen = true;

    device::Device& core = f.form->core();
    startOperation(core, (data[0] >> 4) % 8);
    const std::uint8_t code = kRequests[(data[0] & 0x0F) % std::size(kRequests)];
    core.exchange().send({code, QByteArray(1, char(data[1]))});

    const std::uint8_t* sizes = data + 2;
    std::size_t at = 6;
    for (int k = 0; at < size; ++k) {
        const std::size_t n = std::min<std::size_t>(size - at, 1 + sizes[k % 4] % 64);
        f.line.feed(QByteArray(reinterpret_cast<const char*>(data + at), qsizetype(n)));
        at += n;
    }

    // Whatever the handlers posted runs now, as the event loop would run it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    core.exchange().endCurrent();
    core.poll().stop();
    f.line.written.clear();
    f.dialogs.boxes.clear();
    return 0;
}
