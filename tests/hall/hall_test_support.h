/*
 * Builds canned data for tests of the hall pages and puts a HomePageState into a logged-in
 * condition without a login request. The page builders return JSON arrays whose ids and titles
 * count up from firstId, so a second page can carry on where the first ended. The remaining
 * helpers encode an expected query and look up a widget by object name.
 */
#pragma once

#include "base/http_json.h"
#include "gui_driver.h"
#include "state/home_page_state.h"
#include "state_fixture.h"
#include "task_run.h"

#include <QApplication>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <qcoro/qcorotask.h>

namespace yvn::test {

// Services numbered from `firstId`, spread over the given institutions in turn.
inline QJsonArray servicesPage(int count, int firstId = 1,
                               const QStringList& providers = {QStringLiteral("inst")}) {
    QJsonArray page;
    for (int i = 0; i < count; ++i) {
        // The list of providers must not be empty, because its size is the divisor. With two
        // providers and count 3, the entries get the first, the second and the first again.
        const QString provider = providers[i % providers.size()];
        page.append(QJsonObject{{"id", firstId + i},
                                {"title", QStringLiteral("服务%1").arg(firstId + i)},
                                {"category", QStringLiteral("代理记账")},
                                {"description", QStringLiteral("说明")},
                                {"provider_username", provider},
                                {"provider_name", provider + QStringLiteral("机构")}});
    }
    return page;
}

inline QJsonArray policiesPage(int count, int firstId = 1) {
    QJsonArray page;
    for (int i = 0; i < count; ++i)
        page.append(QJsonObject{{"id", firstId + i},
                                {"title", QStringLiteral("政策%1").arg(firstId + i)},
                                {"category", QStringLiteral("通知公告")},
                                {"published_at", QStringLiteral("2024-05-01T08:00:00")}});
    return page;
}

// The encoded query the client is expected to send.
inline QString query(const QueryPairs& pairs) {
    return encodeQuery(pairs);
}

// The visible top-level dialog or page of the given class, if any.
template <typename T> T* child(QWidget* parent, const QString& name) {
    // The search covers all descendants, and a null parent gives null.
    return parent ? parent->findChild<T*>(name) : nullptr;
}

inline void logIn(HomePageState& state, const QString& role = QStringLiteral("customer")) {
    state._token = QStringLiteral("token-1");
    state._user = QJsonObject{{"id", 1}, {"role", role}, {"username", "u1"}};
    // Runs last, after the token and user are in place.
    state._scheduleRefresh();
}

} // namespace yvn::test
