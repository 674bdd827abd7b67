// The login attempt of the login page and the login proper.
#include "base/request_errors.h"
#include "state/home_page_state.h"

namespace yvn {

namespace {

bool documentsConfigured(const QJsonObject& legal) {
    return legal.value(QStringLiteral("configured")) == QJsonValue(true);
}

// The login's own flag: set while the login runs and cleared however it ends, so the
// login page cannot start a second one meanwhile (not even while a refused gate's logout
// is still under way).
class LoggingInScope {
public:
    explicit LoggingInScope(HomePageState& state) : m_state(&state) {
        state._update([&state] { state._loggingIn = true; });
    }
    ~LoggingInScope() {
        if (HomePageState* state = m_state.data())
            state->_update([state] { state->_loggingIn = false; });
    }
    LoggingInScope(const LoggingInScope&) = delete;
    LoggingInScope& operator=(const LoggingInScope&) = delete;

private:
    QPointer<HomePageState> m_state;
};

} // namespace

QCoro::Task<> HomePageState::_attemptLogin() {
    if (_loggingIn)
        co_return;
    if (!_termsAccepted || !_privacyConfirmed) {
        _update([&] { _loginNotice = QStringLiteral("请先阅读并确认协议和隐私政策。"); });
        co_return;
    }
    auto alive = _alive();
    // A second press while the server is checked would send a second login, and one that
    // comes back after a session began would replace it: the first attempt goes on alone.
    const auto overtaken = [this] { return _loggingIn || _token.has_value(); };
    co_await _checkServer();
    if (!alive || overtaken())
        co_return;
    if (!_serverReachable || _schemaVersion.value_or(0) <= 15) {
        _update([&] { _loginNotice = QStringLiteral("登录服务暂不可用，请稍后再试。"); });
        co_return;
    }
    if (!documentsConfigured(_legalDocuments)) {
        // A fresh load clears both boxes, so _login below stops at its own check and the
        // user confirms the documents actually shown.
        co_await _loadLegalDocuments();
        if (!alive || overtaken())
            co_return;
    }
    if (documentsConfigured(_legalDocuments))
        co_await _login();
    else
        _update([&] { _loginNotice = QStringLiteral("登录资料暂未准备好，请稍后再试。"); });
}

QCoro::Task<> HomePageState::_login() {
    if (!_termsAccepted || !_privacyConfirmed || !documentsConfigured(_legalDocuments)) {
        _showNotice(QStringLiteral("请先阅读协议、勾选同意并确认已阅读隐私政策。"));
        co_return;
    }
    auto alive = _alive();
    const int generation = ++_sessionGeneration;
    _verifyingSession = false;
    _renewSession(false);
    const LoggingInScope loggingIn(*this);
    _update([&] { _loginNotice.reset(); });

    std::exception_ptr failure;
    try {
        QJsonObject body = _legalPayload(_termsAccepted, _privacyConfirmed);
        body.insert(QStringLiteral("username"), _username->text().trimmed());
        body.insert(QStringLiteral("password"), _password->text());
        body.insert(QStringLiteral("device_name"), QStringLiteral("windows"));
        body.insert(QStringLiteral("remember_me"), true);
        const RequestOptions options = RequestOptions::post(body).unauthenticated();
        const QJsonValue answer = co_await _request(QStringLiteral("/login"), options);
        if (!alive || _sessionGeneration != generation)
            co_return;
        const QJsonValue token = answer.toObject().value(QStringLiteral("token"));
        if (!token.isString() || token.toString().isEmpty())
            throw FormatError(QStringLiteral("登录结果缺少登录凭证，请稍后重试。"));
        _token = token.toString();
        _user = answer.toObject().value(QStringLiteral("user")).toObject();

        // The gates. A refusal, and also a gate that cannot be answered, ends the session
        // that was just opened: the account is not usable until both are passed.
        std::optional<QString> refused;
        std::exception_ptr gateFailure;
        try {
            if (_user->value(QStringLiteral("must_change_password")).toBool()) {
                const bool changed = co_await _promptPasswordChange();
                if (!alive)
                    co_return;
                if (!changed)
                    refused = QStringLiteral("修改密码后才能继续");
            }
            if (!refused && _sessionGeneration == generation) {
                const bool consented = co_await _ensurePrivacyConsent();
                if (!alive)
                    co_return;
                if (!consented)
                    refused = QStringLiteral("接受当前隐私告知后才能使用账号功能");
            }
        } catch (...) {
            gateFailure = std::current_exception();
        }
        if (!alive)
            co_return;
        // The session this login opened was ended or replaced while a gate waited: what the
        // gate answered belongs to no session, and a logout now would end the next one.
        if (_sessionGeneration != generation)
            co_return;
        if (gateFailure && !isSuperseded(gateFailure))
            refused = errorText(gateFailure);
        if (refused || gateFailure) {
            co_await _logout();
            if (alive && refused)
                _update([&] { _loginNotice = refused; });
            co_return;
        }

        co_await _saveSession();
        if (!alive)
            co_return;
        _connectRealtime();
        co_await _loadSessionLists();
        if (!alive)
            co_return;
        _update([&] { _navIndex = NavHome; });
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive || _sessionGeneration != generation)
        co_return;
    _update([&] {
        // A superseded answer (the API base changed meanwhile) has no text to show.
        if (!isSuperseded(failure))
            _loginNotice = errorText(failure);
    });
}

QCoro::Task<> HomePageState::_loadSessionLists() {
    auto alive = _alive();
    co_await _loadServices();
    if (!alive)
        co_return;
    co_await _loadContent();
    if (!alive)
        co_return;
    co_await _loadOrders();
    if (!alive)
        co_return;
    // A failed conversation load must not keep the owner's own lists from loading.
    try {
        co_await _loadConversations();
    } catch (...) {
        if (!alive)
            co_return;
        _showError(std::current_exception());
    }
    if (!alive)
        co_return;
    // An institution owner's own services and profile; it does nothing for anyone else. Its
    // failure is shown, and the session goes on with the lists that did load.
    try {
        co_await _loadProviderServices();
    } catch (...) {
        if (alive)
            _showError(std::current_exception());
    }
}

} // namespace yvn
