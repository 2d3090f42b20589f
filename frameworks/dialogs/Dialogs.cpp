/*
 * Wraps each short call (information, error, confirm) in a Box and passes it to the virtual show,
 * so every message box takes one path whatever implementation is behind it. QtDialogs turns a Box
 * into a QMessageBox modal over parent_ and maps the pressed button back to an Answer. Its
 * file-name methods go straight to QFileDialog with the same parent.
 */
#include "Dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace dialogs {

namespace {

// Sets only the text, title and icon. The buttons, default button and details keep Box's defaults
// (OK only, no details), which information and error rely on.
Box makeBox(const QString& text, const QString& title, Icon icon) {
    Box box;
    box.text = text;
    box.title = title;
    box.icon = icon;
    return box;
}

}  // namespace

void Dialogs::information(const QString& text, const QString& title) {
    show(makeBox(text, title, Icon::Information));
}

void Dialogs::error(const QString& text, const QString& title) {
    show(makeBox(text, title, Icon::Error));
}

bool Dialogs::confirm(const QString& text, const QString& title) {
    Box box = makeBox(text, title, Icon::Question);
    box.buttons = Buttons::YesNo;
    box.defaultButton = Answer::No;
    // In QtDialogs, Escape or closing the box yields No, so anything but an explicit Yes gives
    // false.
    return show(box) == Answer::Yes;
}

Answer QtDialogs::show(const Box& box) {
    QMessageBox mb(parent_);
    mb.setWindowTitle(box.title);
    mb.setText(box.text);
    if (!box.details.isEmpty()) mb.setDetailedText(box.details);
    switch (box.icon) {
    case Icon::Information: mb.setIcon(QMessageBox::Information); break;
    case Icon::Error: mb.setIcon(QMessageBox::Critical); break;
    case Icon::Question: mb.setIcon(QMessageBox::Question); break;
    }
    if (box.buttons == Buttons::YesNo) {
        mb.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        mb.setDefaultButton(box.defaultButton == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
        mb.setEscapeButton(QMessageBox::No);
        return mb.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    // Any box that is not YesNo gets a single OK button and reports Ok however it was closed.
    mb.setStandardButtons(QMessageBox::Ok);
    mb.exec();
    return Answer::Ok;
}

QString QtDialogs::saveFileName(const QString& title, const QString& directory,
                                const QString& proposedName, const QString& filter,
                                QString* selectedFilter) {
    // The initial selection joins folder and name, so "/tmp" and "a.csv" give "/tmp/a.csv".
    return QFileDialog::getSaveFileName(parent_, title, QDir(directory).filePath(proposedName), filter,
                                        selectedFilter);
}

QString QtDialogs::openFileName(const QString& title, const QString& directory, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, directory, filter);
}

}  // namespace dialogs
