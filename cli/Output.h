#pragma once
// What tirma2-cli prints. Text for a person (Russian, like the window) on standard output,
// failures on standard error; with --json, one JSON document on standard output for the
// whole run (or one object a line for a stream), keys in English, failures included.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace cli {

class Output {
public:
    Output(bool json, QString command);

    bool json() const { return json_; }

    // The command's result. `text` (lines, without the last newline) for a person, `doc`
    // for --json; both with the exit status the run ends with.
    void result(int exitCode, const QString& text, QJsonObject doc = {});
    // Bytes that are the result themselves (a settings file): as they are, in both modes.
    void raw(const QByteArray& bytes);
    // One item of a stream (status --follow): a line, or a JSON object on one line.
    void streamItem(const QString& text, const QJsonObject& doc);
    // A failure: `message` on standard error; with --json also the document
    // {"command", "exit", "error": {"kind", "message"}, ...details} on standard output.
    void failure(int exitCode, const QString& kind, const QString& message, QJsonObject details = {});
    // A remark on standard error (text mode only): what goes on while the user waits.
    void note(const QString& text);

private:
    bool json_;
    QString command_;
};

}  // namespace cli
