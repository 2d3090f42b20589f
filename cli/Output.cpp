/*
 * Writes the run's output. In text mode, results go to standard output, while failures and notes
 * go to standard error. In JSON mode, each result or failure is one indented document stamped with
 * the command's name and exit code, and each stream item is one compact object per line.
 */
#include "Output.h"

#include <QJsonDocument>

#include <cstdio>
#include <utility>

namespace cli {

namespace {

void put(std::FILE* f, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    // Each write is flushed at once, so stream items and notes appear while the run is still
    // waiting.
    std::fflush(f);
}

QByteArray line(const QString& text) { return text.toUtf8() + '\n'; }

}  // namespace

Output::Output(bool json, QString command) : json_(json), command_(std::move(command)) {}

void Output::result(int exitCode, const QString& text, QJsonObject doc) {
    if (!json_) {
        if (!text.isEmpty()) put(stdout, line(text));
        return;
    }
    // insert replaces any "command" or "exit" key the caller put into doc.
    doc.insert(QStringLiteral("command"), command_);
    doc.insert(QStringLiteral("exit"), exitCode);
    put(stdout, QJsonDocument(doc).toJson(QJsonDocument::Indented));
}

void Output::raw(const QByteArray& bytes) { put(stdout, bytes); }

void Output::streamItem(const QString& text, const QJsonObject& doc) {
    if (json_) put(stdout, QJsonDocument(doc).toJson(QJsonDocument::Compact) + '\n');
    else put(stdout, line(text));
}

void Output::failure(int exitCode, const QString& kind, const QString& message, QJsonObject details) {
    // The message always goes to standard error, in both modes.
    put(stderr, line(QStringLiteral("tirma2-cli: ") + message));
    if (!json_) return;
    details.insert(QStringLiteral("command"), command_);
    details.insert(QStringLiteral("exit"), exitCode);
    details.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("message"), message}});
    put(stdout, QJsonDocument(details).toJson(QJsonDocument::Indented));
}

void Output::note(const QString& text) {
    if (!json_) put(stderr, line(text));
}

}  // namespace cli
