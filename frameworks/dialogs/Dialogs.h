#pragma once
// Every message box and the save dialog of the program go through this interface, so
// the boxes (text, title, icon, buttons, default button) are in one place and tests can
// answer them.
#include <QString>
#include <QStringList>

class QWidget;

namespace dialogs {

enum class Icon { Information, Error, Question };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Box {
    QString text;
    QString title;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    Answer defaultButton = Answer::Ok;
    // Shown behind the box's "Show Details..." button; nothing when empty.
    QString details;
};

// Titles used throughout the program.
inline const QString kTitle = QStringLiteral(" ЗарЛит Ltd");      // errors and questions
inline const QString kPortTitle = QStringLiteral("  ЗарЛит Ltd");  // port errors, page refusal

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Shows a modal box and returns the button the user pressed (a closed box counts as
    // the default button of a question, as OK otherwise).
    virtual Answer show(const Box& box) = 0;

    // Asks for a file name to save to; empty when cancelled. `filter` lists the file types
    // separated by ";;", the first being the default; when `selectedFilter` is given it
    // receives the one the user picked.
    virtual QString saveFileName(const QString& title, const QString& directory,
                                 const QString& proposedName, const QString& filter,
                                 QString* selectedFilter = nullptr) = 0;
    // Asks for an existing file to open; empty when cancelled.
    virtual QString openFileName(const QString& title, const QString& directory, const QString& filter) = 0;

    void information(const QString& text, const QString& title);
    void error(const QString& text, const QString& title = kTitle);
    // A Yes/No question with the question icon and No as the default; true on Yes only.
    bool confirm(const QString& text, const QString& title = kTitle);
};

// The real boxes: QMessageBox and QFileDialog, modal over `parent`.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    Answer show(const Box& box) override;
    QString saveFileName(const QString& title, const QString& directory,
                         const QString& proposedName, const QString& filter,
                         QString* selectedFilter = nullptr) override;
    QString openFileName(const QString& title, const QString& directory, const QString& filter) override;

private:
    QWidget* parent_;
};

}  // namespace dialogs
