/*
 * Converts a zip package between bytes in memory and an ordered list of parts, using libzip on
 * memory buffers, and writes finished bytes to disk through files::saveWhole. readPackage opens
 * the bytes read-only with a consistency check and copies each entry's name, time and uncompressed
 * content. writePackage builds a new archive in an empty buffer source, adds the parts in order
 * and reads the closed archive back out of that buffer. Every libzip failure becomes a
 * wordproc::Error whose Russian text names the file.
 */
#include "Package.h"

#include "Document.h"
#include "frameworks/files/SaveFile.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

#include <memory>

namespace wordproc {
namespace {

// Holds the zip_error_t for one call, so it is finalised on every exit, including the throws
// below; copying is forbidden because fini would then run twice.
struct ZipError {
    zip_error_t e;
    ZipError() { zip_error_init(&e); }
    ~ZipError() { zip_error_fini(&e); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
};

// Deleters that let unique_ptr release libzip objects when a step throws; zip_discard drops an
// archive without writing anything.
struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
struct ArchiveDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;
using ArchivePtr = std::unique_ptr<zip_t, ArchiveDiscard>;
using FilePtr = std::unique_ptr<zip_file_t, FileClose>;

// Messages show paths with the platform's separators, for example backslashes on Windows.
QString shown(const QString& fileName) { return QDir::toNativeSeparators(fileName); }

// Why a package could not be read, as the user's message says it.
QString readFailure(zip_error_t* error) {
    // Groups libzip codes by cause into the user's reason; any other code falls back to libzip's
    // own text in parentheses.
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("это не документ Office Open XML (файл не является zip-пакетом)");
    case ZIP_ER_INCONS:
    case ZIP_ER_CRC:
    case ZIP_ER_EOF:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("zip-пакет документа повреждён");
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
        return QStringLiteral("часть пакета сжата или зашифрована неподдерживаемым способом");
    case ZIP_ER_MEMORY:
        return QStringLiteral("не хватает памяти");
    default:
        return QStringLiteral("zip-пакет документа не читается (%1)")
            .arg(QString::fromLocal8Bit(zip_error_strerror(error)));
    }
}

[[noreturn]] void failRead(const QString& fileName, zip_error_t* error) {
    throw Error(
        QStringLiteral("Не удалось открыть документ «%1»: %2.").arg(shown(fileName), readFailure(error)));
}

[[noreturn]] void failWrite(const QString& fileName, zip_error_t* error) {
    throw Error(QStringLiteral("Не удалось составить документ «%1»: %2.")
                    .arg(shown(fileName), QString::fromLocal8Bit(zip_error_strerror(error))));
}

}  // namespace

std::vector<PackagePart> readPackage(const QByteArray& bytes, const QString& fileName) {
    // Rejected before libzip so the user gets a plain "file is empty" reason.
    if (bytes.isEmpty())
        throw Error(QStringLiteral("Не удалось открыть документ «%1»: файл пуст.").arg(shown(fileName)));
    ZipError error;
    // With freep 0 the source neither copies nor frees `bytes`, which outlive the archive because
    // both are released before return.
    SourcePtr source(zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error.e));
    if (!source) failRead(fileName, &error.e);
    // When opening fails the source still belongs to the caller, so SourcePtr frees it; ownership
    // passes only after success.
    ArchivePtr archive(zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error.e));
    if (!archive) failRead(fileName, &error.e);
    source.release();  // the archive owns it now

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    std::vector<PackagePart> parts;
    // A count of -1 (error) is clamped to 0, so reserve never gets a huge size and the loop runs
    // zero times.
    parts.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0)
            failRead(fileName, zip_get_error(archive.get()));
        PackagePart part;
        part.name = QByteArray(st.name);
        // An entry without a valid time gets 0, which writePackage reads as "the time of writing".
        part.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        // Folder entries keep empty data; only files are opened and read.
        if (!part.name.endsWith('/')) {
            FilePtr file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
            if (!file) failRead(fileName, zip_get_error(archive.get()));
            QByteArray data;
            char buffer[16384];
            for (;;) {
                const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
                // A negative count is a read, decompression or CRC failure of this entry; 0 marks
                // its end.
                if (n < 0) failRead(fileName, zip_file_get_error(file.get()));
                if (n == 0) break;
                data.append(buffer, qsizetype(n));
            }
            part.data = std::move(data);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

QByteArray writePackage(const std::vector<PackagePart>& parts, const QString& fileName) {
    ZipError error;
    // An empty memory source that receives the new archive; ZIP_TRUNCATE starts it with no
    // entries.
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error.e));
    if (!buffer) failWrite(fileName, &error.e);
    ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error.e));
    if (!archive) failWrite(fileName, &error.e);
    // The archive drops its reference to the buffer when it is closed; ours stays to read
    // the result from.
    zip_source_keep(buffer.get());
    zip_t* z = archive.get();
    for (const PackagePart& part : parts) {
        zip_int64_t index;
        if (part.name.endsWith('/')) {
            index = zip_dir_add(z, part.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // The part's data is not copied here; libzip reads it during zip_close, so `parts`
            // must stay alive until then.
            SourcePtr data(zip_source_buffer(z, part.data.constData(), zip_uint64_t(part.data.size()), 0));
            if (!data) failWrite(fileName, zip_get_error(z));
            index = zip_file_add(z, part.name.constData(), data.get(), ZIP_FL_ENC_UTF_8);
            // Once zip_file_add succeeds the archive owns the source; on failure SourcePtr still
            // frees it.
            if (index >= 0) data.release();
        }
        if (index < 0) failWrite(fileName, zip_get_error(z));
        // Only files are deflated; folders carry no data.
        if (!part.name.endsWith('/') &&
            zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0)
            failWrite(fileName, zip_get_error(z));
        if (part.mtime != 0 && zip_file_set_mtime(z, zip_uint64_t(index), part.mtime, 0) != 0)
            failWrite(fileName, zip_get_error(z));
    }
    // The archive is actually written into the buffer here; if this fails the archive stays open
    // and ArchiveDiscard drops it.
    if (zip_close(z) != 0) failWrite(fileName, zip_get_error(z));
    archive.release();  // closed and freed by zip_close

    QByteArray result;
    // Closing an archive with no entries removes the target source instead of writing to it.
    if (zip_source_is_deleted(buffer.get())) return result;  // an empty package
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer.get(), &st) != 0 || zip_source_open(buffer.get()) != 0)
        failWrite(fileName, zip_source_error(buffer.get()));
    // Sized from the stat, then read in one call; a shorter read counts as a failure below.
    result.resize(qsizetype(st.size));
    const zip_int64_t n = zip_source_read(buffer.get(), result.data(), st.size);
    zip_source_close(buffer.get());
    if (n < 0 || zip_uint64_t(n) != st.size) failWrite(fileName, zip_source_error(buffer.get()));
    return result;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    // saveWhole returns its reason in `why`, which ends the user's message.
    QString why;
    if (!files::saveWhole(path, bytes, &why))
        throw Error(QStringLiteral("Не удалось записать файл «%1»: %2.").arg(shown(path), why));
}

}  // namespace wordproc
