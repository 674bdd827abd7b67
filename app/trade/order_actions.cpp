// The actions behind the order cards' buttons and the owner's staff assignment; each note
// is asked for first and sent with the request.
#include "base/record_lists.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"
#include "trade/staff_choice_dialog.h"
#include "trade/trade_rules.h"

#include <QJsonArray>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

RequestOptions post(QJsonObject body) {
    const RequestOptions options = RequestOptions::post(std::move(body));
    return options;
}

// Order 42 with "request" gives /orders/42/request; an id that is not a JSON number becomes 0.
QString orderPath(const QJsonObject& order, const QString& action) {
    return QStringLiteral("/orders/%1/%2")
        .arg(order.value(QStringLiteral("id")).toInteger())
        .arg(action);
}

} // namespace

// Moves an order towards the given status. A delivery, or a cancellation once the order is no
// longer pending, goes to "request" as something for the other side to decide; every other change
// goes to "transition" and names the new status itself. The orders are loaded again afterwards, so
// that the list follows the server's answer.
QCoro::Task<> HomePageState::_changeOrder(QJsonObject order, QString status) {
    // Remembered before the dialog opens: the session may end while the user types, and the note
    // must not be sent in the next one.
    const int generation = _sessionGeneration;
    auto alive = _alive();
    std::optional<QString> note;
    const bool needsNote =
        status == QStringLiteral("completed") || status == QStringLiteral("cancelled");
    if (needsNote) {
        note = co_await _askControlNote(status == QStringLiteral("completed")
                                            ? QStringLiteral("提交交付说明，等待客户验收")
                                            : QStringLiteral("填写取消原因"));
    }
    // A needed note that is missing means the dialog was dismissed, which drops the action. For
    // other statuses the note is always missing and must not stop it.
    if (!alive || _sessionGeneration != generation || (needsNote && !note))
        co_return;
    try {
        const bool pending =
            order.value(QStringLiteral("status")).toString() == QStringLiteral("pending");
        // Both cases here are among those that needed a note, so *note below holds a value.
        if (status == QStringLiteral("completed") ||
            (status == QStringLiteral("cancelled") && !pending)) {
            const RequestOptions options =
                post({{QStringLiteral("kind"), status == QStringLiteral("completed")
                                                   ? QStringLiteral("delivery")
                                                   : QStringLiteral("cancel")},
                      {QStringLiteral("note"), *note},
                      {QStringLiteral("attachment_ids"), QJsonArray()}});
            co_await _request(orderPath(order, QStringLiteral("request")), options);
        } else {
            // Cancelling a pending order sends "cancelled" with its note; "accepted" sends the
            // status alone.
            QJsonObject body{{QStringLiteral("status"), status}};
            if (note)
                body.insert(QStringLiteral("note"), *note);
            const RequestOptions options = post(body);
            co_await _request(orderPath(order, QStringLiteral("transition")), options);
        }
        // The state may have been destroyed during the request, so this comes before any use of a
        // member.
        if (!alive)
            co_return;
        co_await _loadOrders();
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

// Answers a delivery or cancellation request on the order. Both answers need a note, and
// dismissing the dialog sends nothing.
QCoro::Task<> HomePageState::_decideOrder(QJsonObject order, bool accept) {
    const int generation = _sessionGeneration;
    auto alive = _alive();
    const std::optional<QString> note = co_await _askControlNote(
        accept ? QStringLiteral("确认验收 / 协商取消") : QStringLiteral("填写不接受的原因"));
    if (!note || !alive || _sessionGeneration != generation)
        co_return;
    try {
        const RequestOptions options =
            post({{QStringLiteral("action"),
                   accept ? QStringLiteral("accept") : QStringLiteral("reject")},
                  {QStringLiteral("note"), *note}});
        co_await _request(orderPath(order, QStringLiteral("decision")), options);
        if (!alive)
            co_return;
        co_await _loadOrders();
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

// Files a complaint about the order's other party, with the note as its description. The order
// itself is not changed, so nothing is loaded again.
QCoro::Task<> HomePageState::_reportOrder(QJsonObject order) {
    auto alive = _alive();
    const std::optional<QString> note =
        co_await _askControlNote(QStringLiteral("订单投诉：说明问题和相关证据"));
    if (!note || !alive)
        co_return;
    try {
        // A customer reports the service's provider_id; any other user reports the customer's id.
        const QJsonValue reported =
            isCustomerUser(_user)
                ? order.value(QStringLiteral("service"))[QStringLiteral("provider_id")]
                : order.value(QStringLiteral("customer"))[QStringLiteral("id")];
        const RequestOptions options =
            post({{QStringLiteral("reported_user_id"), reported},
                  {QStringLiteral("order_id"), order.value(QStringLiteral("id"))},
                  {QStringLiteral("reason_code"), QStringLiteral("other")},
                  {QStringLiteral("description"), *note}});
        co_await _request(QStringLiteral("/reports"), options);
        if (alive)
            _showNotice(QStringLiteral("投诉已提交，可在设置中查看处理与申诉。"));
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

// Loads the staff list, lets the user choose an active member and posts that choice for the object
// given by kind and id. The state and session are tested again after the waits, as either may have
// gone meanwhile.
QCoro::Task<> HomePageState::_assignStaff(QString kind, qint64 objectId) {
    const int generation = _sessionGeneration;
    auto alive = _alive();
    try {
        const QJsonValue answer = co_await _request(QStringLiteral("/provider/staff"));
        if (!alive || _sessionGeneration != generation)
            co_return;
        JsonList active;
        for (const QJsonObject& member :
             recordsOf(answer.toObject().value(QStringLiteral("items")))) {
            const QJsonValue flag = member.value(QStringLiteral("active"));
            // Accepts true as well as the number 1; a missing flag, 0 or the text "1" leaves the
            // member out.
            if (flag == QJsonValue(true) || flag == QJsonValue(1))
                active.append(member);
        }
        // Guarded because its parent may delete the dialog during the wait; it then counts as no
        // choice.
        QPointer<StaffChoiceDialog> dialog = new StaffChoiceDialog(active, _dialogHost());
        dialog->open();
        co_await qCoro(dialog.data(), &QDialog::finished);
        const std::optional<qint64> choice = dialog ? dialog->choice() : std::nullopt;
        // Deleting null does nothing, so a dialog that is already gone needs no test here.
        delete dialog.data();
        if (!choice || !alive || _sessionGeneration != generation)
            co_return;
        const RequestOptions options = post({{QStringLiteral("kind"), kind},
                                             {QStringLiteral("object_id"), objectId},
                                             {QStringLiteral("staff_id"), *choice}});
        co_await _request(QStringLiteral("/provider/assignments"), options);
        // A new session gets no notice about the former one's assignment.
        if (alive && _sessionGeneration == generation)
            _showNotice(QStringLiteral("分派已更新；被撤权的客服需重新登录。"));
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

} // namespace yvn
