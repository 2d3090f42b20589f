#pragma once
// Dialogs for tests: records every box and answers questions from a script (No when the
// script is empty). `onShow` runs while a box is "open", as the user would see it.
#include <QList>
#include <QStringList>

#include <functional>

#include "frameworks/dialogs/Dialogs.h"

class ScriptedDialogs final : public dialogs::Dialogs {
public:
    QList<dialogs::Box> boxes;
    QList<dialogs::Answer> answers;  // for Yes/No questions, in order
    QStringList fileNames;           // for save and open dialogs, in order
    QStringList proposedNames;       // the names the save dialogs proposed
    QStringList filters;             // the file types the save dialogs offered
    QStringList selectedFilters;     // the file type picked in each save dialog, in order
                                     // (the first offered when the script is empty)
    std::function<void(const dialogs::Box&)> onShow;

    dialogs::Answer show(const dialogs::Box& box) override {
        boxes.append(box);
        if (onShow) onShow(box);
        if (box.buttons == dialogs::Buttons::YesNo)
            return answers.isEmpty() ? dialogs::Answer::No : answers.takeFirst();
        return dialogs::Answer::Ok;
    }
    QString saveFileName(const QString&, const QString&, const QString& proposedName, const QString& filter,
                         QString* selectedFilter = nullptr) override {
        proposedNames << proposedName;
        filters << filter;
        const QString picked = selectedFilters.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0)
                                                         : selectedFilters.takeFirst();
        if (selectedFilter) *selectedFilter = picked;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString openFileName(const QString&, const QString&, const QString&) override {
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }

    QStringList texts() const {
        QStringList t;
        for (const auto& b : boxes) t << b.text;
        return t;
    }
};
