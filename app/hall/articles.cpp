// Opening a policy item and its official source.
#include "base/request_errors.h"
#include "hall/article_page.h"
#include "hall/open_page_claim.h"
#include "hall/policy_services.h"
#include "platform/platform.h"
#include "state/home_page_state.h"

#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace yvn {

namespace {

QCoro::Task<> fillRelated(QPointer<ArticlePage> page, QCoro::Task<JsonList> directory) {
    try {
        const JsonList services = co_await std::move(directory);
        if (page)
            page->showDirectory(services);
    } catch (...) {
        if (page)
            page->showDirectoryFailure();
    }
}

void showText(HomePageState& state, const QString& text) {
    state._showError(std::make_exception_ptr(PlainError(text)));
}

} // namespace

QCoro::Task<> HomePageState::_showArticle(QJsonObject item) {
    auto alive = _alive();
    if (!_token) {
        _goToLogin();
        showText(*this, QStringLiteral("登录后可查看政策详情。"));
        co_return;
    }
    // Held until the page has closed, so that the clicks of a double-click, and a click
    // while the item is still fetched, open nothing more.
    const OpenPageClaim claim(*this, QStringLiteral("article"));
    if (!claim)
        co_return;
    QJsonObject full;
    try {
        // The id is the server's text: it stays one path segment whatever it holds.
        const QJsonValue answer = co_await _request(
            QStringLiteral("/content/") +
            QString::fromLatin1(QUrl::toPercentEncoding(recordText(item, QStringLiteral("id")))));
        if (!alive)
            co_return;
        // An answer that is no item would open an empty page.
        if (!answer.isObject())
            throw FormatError(QStringLiteral("服务端返回的数据格式不正确。"));
        full = answer.toObject();
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
        co_return;
    }

    auto pageRef = std::make_shared<QPointer<ArticlePage>>();
    ArticlePage::Actions actions;
    actions.openSource = _starterTaking<const QString&>(
        [](HomePageState& s, const QString& url) { return s._openPolicySource(url); });
    actions.openInstitution = _starterTaking<const QList<QJsonObject>&>(
        [pageRef](HomePageState& s, const QList<QJsonObject>& services) {
            return s._showInstitution(services, true, pageRef->data());
        });
    actions.goToHall = [alive] {
        if (alive)
            alive->_selectNav(NavServices);
    };
    auto* page = new ArticlePage(full, actions, _dialogHost());
    QPointer<ArticlePage> guard(page);
    *pageRef = guard;
    fillRelated(guard, _policyServiceDirectory());
    page->open();
    co_await qCoro(page, &QDialog::finished);
    if (guard)
        guard->deleteLater(); // the close may come from a button inside the page
}

QCoro::Task<> HomePageState::_openPolicySource(QString url) {
    auto alive = _alive();
    if (!isOfficialSourceUrl(url, governmentDomainSuffix())) {
        showText(*this, QStringLiteral("官方来源链接不可用"));
        co_return;
    }
    bool opened = false;
    try {
        opened = co_await Platform::instance().launcher().open(QUrl(url));
    } catch (...) {
        if (alive)
            showText(*alive, QStringLiteral("无法打开政府官网"));
        co_return;
    }
    if (alive && !opened)
        showText(*alive, QStringLiteral("无法打开浏览器，请稍后重试"));
}

} // namespace yvn
