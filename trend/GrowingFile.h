#pragma once
// A file that grows while the program runs (a recording). Appended bytes wait in memory
// until flush(), which writes them; a thread of the file's own then has the system put them
// on the disk, so that a crash loses only what came after the last flush and a power cut
// also what the disk had not taken yet (a sync takes milliseconds, up to tens on a busy
// disk: on the program's thread it would hold up the line). A write that fails (a full
// disk) cuts the file back to the end of the last flush that succeeded and closes it, so the
// file keeps what it had, whole; a sync that fails is told at the next flush the same way.
// The file is opened unbuffered: a failed write fails in write() itself, where it is seen.
//
// Nothing here knows what the bytes are; a recording of another kind can use it as it is.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace trend {

class GrowingFile {
public:
    GrowingFile();
    ~GrowingFile();
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Creates the file (or empties it) and writes `head` to the disk. False with the
    // system's reason in *error; the file is then removed.
    bool open(const QString& path, const QByteArray& head, QString* error);
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }

    void append(const QByteArray& bytes) { pending_ += bytes; }
    // Writes what waits and has it synced. False when the write (or the sync before it)
    // failed: the file is then cut back, closed, and *error holds the system's reason.
    bool flush(QString* error);
    // Flushes, waits for the sync and closes; false as flush().
    bool close(QString* error = nullptr);

private:
    class Syncer;
    bool fail(const QString& reason, QString* error);

    QFile file_;
    QByteArray pending_;
    qint64 kept_ = 0;  // bytes on the disk after the last flush that succeeded
    std::unique_ptr<Syncer> syncer_;
};

}  // namespace trend
