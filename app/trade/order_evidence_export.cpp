// "导出凭证" on an order card: the user picks where the PDF goes, the order's quote is taken
// from the loaded quotes or fetched, and the file is written whole or not at all.
#include "base/request_errors.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "state/home_page_state.h"
#include "trade/order_evidence.h"

#include <QJsonArray>

namespace yvn {

QCoro::Task<> HomePageState::_exportOrderEvidence(QJsonObject order) {
    auto alive = _alive();
    try {
        std::shared_ptr<FileDialogs> dialogs = Platform::instance().fileDialogs;
        if (!dialogs)
            Platform::instance().dialogs(); // fails with the "not available" message
        const QString proposed = orderEvidenceFileName(order);
        QCoro::Task<std::optional<QString>> asked =
            dialogs->saveFile(QStringLiteral("导出凭证"), proposed);
        const std::optional<QString> target = co_await std::move(asked);
        if (!alive || !target || target->isEmpty())
            co_return;

        const qint64 quoteId = order.value(QStringLiteral("quote_id")).toInteger();
        std::optional<QJsonObject> quote;
        for (const QJsonObject& loaded : _quotes) {
            if (quoteId > 0 && loaded.value(QStringLiteral("id")).toInteger() == quoteId)
                quote = loaded;
        }
        if (!quote && quoteId > 0) {
            const QString path = QStringLiteral("/quotes?quote_id=%1").arg(quoteId);
            QCoro::Task<QJsonValue> fetch = _request(path);
            const QJsonValue answer = co_await std::move(fetch);
            if (!alive)
                co_return;
            const QJsonArray items = answer.toObject().value(QStringLiteral("items")).toArray();
            for (const QJsonValue item : items) {
                if (item.toObject().value(QStringLiteral("id")).toInteger() == quoteId)
                    quote = item.toObject();
            }
        }
        writeOrderEvidence(*target, order, quote);
        _showNotice(QStringLiteral("凭证已导出"));
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

} // namespace yvn
