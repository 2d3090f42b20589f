#pragma once
// The word processor the report is written with: an Office Open XML document (a zip package
// whose text is word/document.xml) filled at its bookmarks, the way an engineer would do it
// by hand with a selection: go to a bookmark, type, move to the next table cell, type...
//
//   open(template) -> saveAs(working copy) -> goToBookmark / typeText / moveRight ...
//   -> saveAs(chosen file) -> close()
//
// Typing inserts a run at the selection with the formatting of the run beside it (or of
// the paragraph mark when the paragraph has no run); the selection then stands after the
// text. moveRight() goes to the start of the next w:tc in document order within the table;
// from the last cell of a table it adds a row (a copy of the last row with its texts
// emptied) and goes to its first cell. Saving writes every part of the package, with the
// document part as it now stands, to a temporary file beside the target and renames it, so
// a failure never leaves half a file under the target's name. The template is only read.
// The layer knows nothing of the device. Every failure throws wordproc::Error, whose
// message says in Russian what failed (for the user's error box).
#include <QString>

#include <memory>
#include <stdexcept>

namespace wordproc {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

class Document {
public:
    // Opens the document at `path` (it must exist and be a readable package with a
    // word/document.xml); the selection stands at the start of the document.
    static Document open(const QString& path);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The file the document was opened from or last saved as.
    QString fileName() const;

    void saveAs(const QString& path);
    // A bookmark missing from the document is an error.
    void goToBookmark(const QString& name);
    void typeText(const QString& text);
    // The selection outside a table is an error.
    void moveRight();
    // Drops the document without saving it. Nothing else may be called afterwards.
    void close();

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

}  // namespace wordproc
