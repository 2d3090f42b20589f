/*
 * Reads its own options before the display opens, then sets up the application, builds the serial
 * channel and the main window on it, picks the port and starts a line capture when asked, and runs
 * the event loop. Exit code 2 means a bad option or a capture that could not start; --version and
 * --help exit with 0.
 */
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QIcon>

#include <cstdio>
#include <cstring>

#include "Version.h"
#include "app/Russian.h"
#include "app/TForm1.h"
#include "device/LineCapture.h"
#include "frameworks/dialogs/Dialogs.h"
#include "link/PortList.h"
#include "link/SerialChannel.h"

namespace {

// Printed on stdout by --help and -h.
constexpr char kUsage[] =
    "Usage: tirma2 [--port COMn] [--capture FILE] [--version] [--help] [Qt options]\n"
    "The service tool of the ТИРМА-2 motor-protection unit: opens the first serial port it\n"
    "can open and shows the main window. Port n (COMn) is the link comN in\n"
    "$XDG_RUNTIME_DIR/tirma2/ when there is one, otherwise /dev/ttyS(n-1), then\n"
    "/dev/ttyUSB(n-33), /dev/ttyACM(n-65). See tirma2(1).\n"
    "  --port COMn     open port n instead of the first one that opens\n"
    "  --capture FILE  write every byte on the line, both ways, into FILE (pcap, for\n"
    "                  Wireshark and tirma2-sim --replay) until the program ends\n";

// Tries the theme icon first, then tirma2.svg beside the program, then the installed copy relative
// to it; if none is found it returns the null theme icon.
QIcon programIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("tirma2"));
    if (!icon.isNull()) return icon;
    const QDir exeDir(QCoreApplication::applicationDirPath());
    for (const QString& path : {exeDir.filePath(QStringLiteral("tirma2.svg")),
                                exeDir.filePath(QStringLiteral("../share/icons/hicolor/scalable/apps/tirma2.svg"))}) {
        if (QFileInfo::exists(path)) return QIcon(path);
    }
    return icon;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before the display is opened, so that they work without one.
    QString capturePath;
    int port = 0;
    // Unknown arguments are skipped and left in argv for QApplication to parse as Qt options. A
    // later --port or --capture overrides an earlier one.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 || std::strncmp(argv[i], "--port=", 7) == 0) {
            // argv[i][6] is the character after "--port": '=' for "--port=COM3", the terminator
            // for a bare "--port", which takes the next argument. With no next argument the value
            // is empty.
            const char* value = argv[i][6] == '=' ? argv[i] + 7 : (i + 1 < argc ? argv[++i] : "");
            bool number = false;
            port = QString::fromLocal8Bit(value).toInt(&number);
            // "5" parses as a number; text such as "COM5" goes to portNumberFromText instead.
            if (!number) port = devlink::portNumberFromText(QString::fromLocal8Bit(value));
            // 0 is kept to mean no port was chosen, as the check before choosePort relies on.
            if (port < 1 || port > devlink::kMaxPortNumber) {
                std::fprintf(stderr, "tirma2: --port needs COM1 ... COM%d, not '%s'\n", devlink::kMaxPortNumber, value);
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--capture") == 0 || std::strncmp(argv[i], "--capture=", 10) == 0) {
            // Same split as for --port, with '=' at index 9 after the nine characters of
            // "--capture".
            const char* value = argv[i][9] == '=' ? argv[i] + 10 : (i + 1 < argc ? argv[++i] : "");
            if (!*value) {
                std::fputs("tirma2: --capture needs a file name\n", stderr);
                return 2;
            }
            capturePath = QString::fromLocal8Bit(value);
            continue;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tirma2 %s\n", TIRMA2_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tirma2"));
    QApplication::setApplicationVersion(QStringLiteral(TIRMA2_VERSION));
    // The desktop entry tirma2.desktop and its icon in the hicolor theme; in the build
    // folder the icon lies beside the program.
    QGuiApplication::setDesktopFileName(QStringLiteral("tirma2"));
    QApplication::setWindowIcon(programIcon());

    // The whole interface speaks Russian, the standard buttons and dialogs included.
    installRussianTranslations(&app);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    QApplication::setFont(font);

    dialogs::QtDialogs dialogs;
    // Declared before form1, so it is destroyed after the window that keeps a reference to it.
    devlink::SerialChannel cp1;
    cp1.setObjectName(QStringLiteral("cp1"));
    // The main window, with its two progress windows TForm2 and TForm3 (the speed tools').
    TForm1 form1(cp1, dialogs);
    dialogs.setParent(&form1);

    // An unknown port only shows an error; the window still opens.
    if (port > 0 && !form1.connection().choosePort(port))
        dialogs.error(QStringLiteral("Порт %1 не найден.").arg(devlink::portText(port)), dialogs::kPortTitle);

    // Always built, but it writes only once started. Declared after form1, so it goes before the
    // window and the channel it was given.
    device::LineCapture capture(form1.core().exchange(), cp1, form1.core().clock());
    if (!capturePath.isEmpty()) {
        QString why;
        if (!capture.start(capturePath, &why)) {
            std::fprintf(stderr, "tirma2: cannot write the capture %s: %s\n", qPrintable(capturePath), qPrintable(why));
            return 2;
        }
        // Write errors after a good start arrive through `failed` and are shown in a box; the
        // connection ends when form1 is destroyed.
        QObject::connect(&capture, &device::LineCapture::failed, &form1,
                         [&dialogs](const QString& message) { dialogs.error(message); });
    }
    form1.show();
    return app.exec();
}
