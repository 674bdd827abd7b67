#pragma once

#include "platform/file_dialogs.h"

#include <QStringList>

namespace yvn::test {

// The file dialogs a user would answer: an open dialog that picks `openAnswer`, and a save
// dialog that accepts the proposed name inside `saveFolder` (or is cancelled).
class ScriptedFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList filters) override {
        openTitles << title;
        openFilters << filters;
        co_return openAnswer;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggested) override {
        Q_UNUSED(title);
        proposedNames << suggested;
        if (cancelSave)
            co_return std::nullopt;
        co_return saveFolder + QLatin1Char('/') + suggested;
    }

    std::optional<QString> openAnswer;
    QString saveFolder;
    bool cancelSave = false;
    QStringList openTitles;
    QList<QStringList> openFilters;
    QStringList proposedNames;
};

} // namespace yvn::test
