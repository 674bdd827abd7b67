#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;

namespace yvn {

class HomePageState;

// Shared steps of the account dialogs.

// A record id as one path segment, whatever the server sent.
QString recordPathSegment(const QJsonValue& id);
// GET of a list; a failure is shown through _showError and gives none, so no dialog opens.
QCoro::Task<std::optional<QJsonValue>> loadAccountList(HomePageState& state, QString path);
// Opens the dialog, waits until it has closed, then deletes it.
QCoro::Task<int> showAndWait(QDialog* dialog);

} // namespace yvn
