/*
 * Both calls configure a QFileDialog and hand it to run(), which opens it, suspends until it
 * finishes and returns the chosen path. QCoro tasks start at once, so the dialog opens on the call
 * itself, not when the task is awaited. Cancelling gives an empty optional, not an error.
 */
#include "platform/system_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

QWidget* dialogParent() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // With no active window, any visible top-level widget serves as parent, except menus, which
    // are top-level widgets too but close on their own.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !widget->inherits("QMenu"))
            return widget;
    }
    return nullptr;
}

QCoro::Task<std::optional<QString>> run(QFileDialog* dialog) {
    // Window modality blocks only the parent's window, so without a parent the dialog has to block
    // the whole application.
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    QPointer<QFileDialog> guard = dialog;
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // The dialog is its parent's child and may have been destroyed with it during the wait.
    if (!guard)
        co_return std::nullopt;
    // The selection is copied out before the dialog that holds it is deleted.
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return QDir::toNativeSeparators(chosen.first());
}

} // namespace

QCoro::Task<std::optional<QString>> SystemFileDialogs::openFile(QString title,
                                                                QStringList nameFilters) {
    auto* dialog = new QFileDialog(dialogParent(), title);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    return run(dialog);
}

QCoro::Task<std::optional<QString>> SystemFileDialogs::saveFile(QString title,
                                                                QString suggestedName) {
    auto* dialog = new QFileDialog(dialogParent(), title);
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Only the name part of a suggestion: it must not steer the dialog to another folder.
    const QString name = QFileInfo(suggestedName).fileName();
    // A suggestion such as "reports/may.csv" arrives here as "may.csv"; one ending in a slash
    // leaves no name to preselect.
    if (!name.isEmpty())
        dialog->selectFile(name);
    return run(dialog);
}

} // namespace yvn
