#include "GrowingFile.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#if defined(Q_OS_WIN)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "frameworks/files/Reasons.h"

namespace trend {

namespace {

// Has the system write the file's data to the disk; 0 or the error number.
int syncToDisk(int fd) {
#if defined(Q_OS_WIN)
    return _commit(fd) == 0 ? 0 : errno;
#elif defined(Q_OS_LINUX)
    return ::fdatasync(fd) == 0 ? 0 : errno;
#else
    return ::fsync(fd) == 0 ? 0 : errno;
#endif
}

}  // namespace

// Syncs the file whenever asked, on a thread of its own; the last request is served before
// it ends. It touches nothing but the descriptor and its own fields.
class GrowingFile::Syncer {
public:
    explicit Syncer(int fd) : fd_(fd), thread_([this] { run(); }) {}
    ~Syncer() { finish(); }
    // Serves the last request and ends the thread.
    void finish() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }
    void request() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            requested_ = true;
        }
        wake_.notify_one();
    }
    // The reason of a sync that failed, once.
    QString takeError() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(error_, QString());
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return requested_ || stop_; });
            if (!requested_) return;
            requested_ = false;
            lock.unlock();
            const int failure = syncToDisk(fd_);
            lock.lock();
            // A file that cannot be synced (a pipe, a special device) keeps what the system holds.
            if (failure && failure != EINVAL && failure != EROFS && failure != ENOTSUP)
                error_ = files::reasonInWords(QString::fromLocal8Bit(std::strerror(failure)));
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stop_ = false;
    QString error_;
    std::thread thread_;  // last: it starts once the fields above are there
};

GrowingFile::GrowingFile() = default;

GrowingFile::~GrowingFile() { close(); }

bool GrowingFile::open(const QString& path, const QByteArray& head, QString* error) {
    close();
    file_.setFileName(path);
    pending_.clear();
    kept_ = 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error) *error = files::reasonInWords(file_.errorString());
        return false;
    }
    syncer_ = std::make_unique<Syncer>(file_.handle());
    pending_ = head;
    if (flush(error)) return true;
    QFile::remove(path);
    return false;
}

bool GrowingFile::fail(const QString& reason, QString* error) {
    // A part of the bytes may have gone in: the file ends where the last flush left it.
    syncer_.reset();
    file_.resize(kept_);
    file_.close();
    pending_.clear();
    if (error) *error = reason;
    return false;
}

bool GrowingFile::flush(QString* error) {
    if (!file_.isOpen()) return false;
    if (const QString failed = syncer_->takeError(); !failed.isEmpty()) return fail(failed, error);
    if (pending_.isEmpty()) return true;
    errno = 0;
    const qint64 wrote = file_.write(pending_);
    if (wrote != pending_.size()) return fail(files::reasonInWords(file_.errorString(), errno), error);
    kept_ += wrote;
    pending_.clear();
    syncer_->request();
    return true;
}

bool GrowingFile::close(QString* error) {
    if (!file_.isOpen()) return true;
    if (!flush(error)) return false;
    syncer_->finish();
    const QString failed = syncer_->takeError();
    syncer_.reset();
    file_.close();
    if (failed.isEmpty()) return true;
    if (error) *error = failed;
    return false;
}

}  // namespace trend
