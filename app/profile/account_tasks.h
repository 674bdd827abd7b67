#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class QDialog;

namespace yvn {

class HomePageState;

// Shared steps of the account dialogs.

// A record id as one path segment, whatever the server sent.
QString recordPathSegment(const QJsonValue& id);
// GET of a list, the answer itself or its `itemsKey` member; a failure, or an answer that is
// not a list, is shown through _showError and gives none, so no dialog opens.
QCoro::Task<std::optional<QList<QJsonObject>>> loadAccountList(HomePageState& state, QString path,
                                                               QString itemsKey = {});
// Opens the dialog, waits until it has closed, then deletes it.
QCoro::Task<int> showAndWait(QDialog* dialog);

} // namespace yvn
