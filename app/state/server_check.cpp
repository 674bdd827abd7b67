/*
 * Asks /health whether the server is up and which schema version it runs, then records
 * reachability, version, time and status text in a single _update. A request that throws counts as
 * unreachable.
 */
#include "base/http_json.h"
#include "base/request_errors.h"
#include "state/home_page_state.h"

namespace yvn {

namespace {

// The schema version is read through its text form, so 16 and "16" both count.
std::optional<int> parseSchemaVersion(const QJsonValue& value) {
    // Null and missing mean no version, as does text that is not a whole number.
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    bool ok = false;
    const int parsed = jsonTextForm(value).toInt(&ok);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

} // namespace

QCoro::Task<> HomePageState::_checkServer() {
    // Kept for comparison after the wait, during which the address may change.
    const QString base = _effectiveBase();
    auto alive = _alive();
    QJsonValue answer;
    bool failed = false;
    try {
        const RequestOptions options = RequestOptions::get().unauthenticated();
        answer = co_await _request(QStringLiteral("/health"), std::move(options));
    } catch (...) {
        failed = true;
    }
    // An answer for another server than the current one is never recorded.
    if (!alive || _effectiveBase() != base)
        co_return;
    _update([&] {
        _checkedApiBase = base;
        _serverCheckedAt = _nowMicros();
        if (failed) {
            _serverReachable = false;
            // Cleared so that an earlier version does not outlive the failure.
            _schemaVersion = std::nullopt;
            _connectionStatus = QStringLiteral("暂时无法连接服务，请稍后重试");
            return;
        }
        const QJsonObject health = answer.toObject();
        // Only a JSON true counts; 1 or "true" does not.
        _serverReachable = health.value("ok") == QJsonValue(true);
        _schemaVersion = parseSchemaVersion(health.value("schema_version"));
        // No version counts as 0: 16 reads as connected, 15 or none gets the version message.
        if (!_serverReachable)
            _connectionStatus = QStringLiteral("服务暂不可用");
        else if (_schemaVersion.value_or(0) > 15)
            _connectionStatus = QStringLiteral("已连接");
        else
            _connectionStatus = _backendVersionMessage();
    });
}

} // namespace yvn
