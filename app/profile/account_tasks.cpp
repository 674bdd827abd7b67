/*
 * Provides the steps the account dialogs share: fetching a list, running a dialog to its end, and
 * turning an id into part of a path. A caller awaits loadAccountList, builds its dialog from the
 * answer and hands it to showAndWait, which also deletes it.
 */
#include "profile/account_tasks.h"

#include "base/http_json.h"
#include "profile/account_rules.h"
#include "state/home_page_state.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace yvn {

QString recordPathSegment(const QJsonValue& id) {
    // Encoding turns "a/b" into "a%2Fb". The result is pure ASCII, so reading it as Latin-1 loses
    // nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(recordText(id)));
}

QCoro::Task<std::optional<QList<QJsonObject>>> loadAccountList(HomePageState& state, QString path,
                                                               QString itemsKey) {
    // The reference may dangle after the wait, so this guarded pointer is tested before state is
    // used again.
    auto alive = state._alive();
    try {
        const RequestOptions options = RequestOptions::get();
        const QJsonValue answer = co_await state._request(path, options);
        if (!alive)
            co_return std::nullopt;
        co_return objectsOfList(itemsKey.isEmpty() ? answer : answer[itemsKey]);
    } catch (...) {
        if (alive)
            state._showError(std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<int> showAndWait(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    // The guard is null if something else, such as the parent, destroyed the dialog first;
    // deleting null does nothing.
    delete guard.data();
    co_return result;
}

} // namespace yvn
