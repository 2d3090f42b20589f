/*
 * Opens the serial channel by COM number, or, for a device path, through a temporary folder that
 * holds a "tirma2/com1" link to the path. XDG_RUNTIME_DIR points at that folder while port 1
 * opens. RuntimeDir sets the variable for its own lifetime and then restores the old value, or
 * unsets it if there was none.
 */
#include "PortOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "cli/Options.h"
#include "link/FrameCodec.h"
#include "link/SerialChannel.h"

namespace cli {

namespace {

// XDG_RUNTIME_DIR set to `value` for as long as this lives.
class RuntimeDir {
public:
    explicit RuntimeDir(const QString& value)
        : had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), old_(qgetenv("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
    }
    ~RuntimeDir() {
        if (had_) qputenv("XDG_RUNTIME_DIR", old_);
        else qunsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeDir(const RuntimeDir&) = delete;
    RuntimeDir& operator=(const RuntimeDir&) = delete;

private:
    bool had_;
    QByteArray old_;
};

}  // namespace

void openPort(devlink::SerialChannel& channel, const Options& options) {
    // The baud rate is set before either way of opening.
    channel.setBaudRate(frame::kSpeeds[options.speedCode]);
    if (options.portPath.isEmpty()) {
        channel.setPortNumber(options.portNumber);
        channel.open();
        return;
    }
    // QTemporaryDir removes the folder when openPort returns, after `use` has restored the
    // variable, since locals are destroyed in reverse order.
    QTemporaryDir runtime(QDir::temp().filePath(QStringLiteral("tirma2-cli-XXXXXX")));
    const QString links = QDir(runtime.path()).filePath(QStringLiteral("tirma2"));
    // The link gets the absolute path, because a relative target would be resolved from the link's
    // own folder.
    if (!runtime.isValid() || !QDir().mkpath(links) ||
        !QFile::link(QFileInfo(options.portPath).absoluteFilePath(), QDir(links).filePath(QStringLiteral("com1"))))
        throw devlink::SerialError("No private port-link folder.",
                                   QStringLiteral("Не удалось открыть %1: нет места для ссылки на устройство в %2.")
                                       .arg(options.portPath, QDir::toNativeSeparators(QDir::tempPath())));
    const RuntimeDir use(runtime.path());
    // Port 1 is the "com1" link in this folder.
    channel.setPortNumber(1);
    channel.open();
}

}  // namespace cli
