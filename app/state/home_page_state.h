#pragma once

#include "app_export.h"
#include "base/http_json.h"
#include "platform/location_access.h"
#include "state/nav_index.h"
#include "state/session.h"
#include "state/transactions_side.h"
#include "ui/observable_int.h"
#include "ui/text_controller.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QImage;
class QWebSocket;
class QWidget;

namespace yvn {

class AudioPlayer;
class AudioRecorder;
class SecureSessionStore;
class ListFailureCard;
struct NavDestination;
enum class FramePage : int;
enum class LineIcon;
struct PendingAttachmentDownload;

using JsonList = QList<QJsonObject>;

// Time limits of one backend call; tests shorten them.
struct RequestLimits {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds total{20000};
};

// Timing of the realtime channel; tests shorten it.
struct RealtimeLimits {
    std::chrono::milliseconds connect{10000};
    // One second of the reconnect delays (2, 4, 8, 16, 30 seconds).
    std::chrono::milliseconds second{1000};
};

// A text the user sent that the server has not stored yet. It is sent again, with the same
// id, until the server stores it (a repeat of an id the server holds answers with the stored
// message, so a retry after a lost answer never doubles it) or the user deletes it.
struct PendingMessage {
    QString clientId; // the `client_message_id`, chosen here
    qint64 conversationId = 0;
    QString body;
    bool failed = false; // the last attempt failed; shown as such until the next one
};

// Options of _request.
struct RequestOptions {
    QString method = QStringLiteral("GET");
    bool authenticated = true;
    std::optional<QJsonObject> body;
    std::optional<QMap<QString, QString>> extraHeaders;

    // The usual shapes. Keep the result in a named local before a co_await: GCC 12 destroys
    // aggregate temporaries of a co_await twice.
    static RequestOptions get() { return {}; }
    static RequestOptions post(std::optional<QJsonObject> body = std::nullopt) {
        return {QStringLiteral("POST"), true, std::move(body), std::nullopt};
    }
    static RequestOptions remove() {
        return {QStringLiteral("DELETE"), true, std::nullopt, std::nullopt};
    }
    // Sent without the session's token (public lists, sign-up, a token checked by hand).
    RequestOptions unauthenticated() const {
        RequestOptions options = *this;
        options.authenticated = false;
        return options;
    }
    RequestOptions withHeader(const QString& name, const QString& value) const {
        RequestOptions options = *this;
        options.extraHeaders = QMap<QString, QString>{{name, value}};
        return options;
    }
};

// The single state object of the application. Fields keep the names, types and initial
// values the whole program agrees on; every operation is defined in the folder of its
// subsystem, so this header is a table of contents rather than a home for logic.
//
// Everything runs on the UI thread. Coroutine operations take a guard (`_alive()`) before
// each co_await and test it afterwards: the state may be gone by then.
class YVN_APP_EXPORT HomePageState : public QObject {
    Q_OBJECT
public:
    // Initialisation hook.
    explicit HomePageState(QObject* parent = nullptr);
    // Disposal hook.
    ~HomePageState() override;

    // ---- Fields, in declaration order -------------------------------------------------
    TextController* _apiRoot = nullptr;
    TextController* _username = nullptr;
    TextController* _password = nullptr;
    TextController* _message = nullptr;
    TextController* _search = nullptr;
    QTimer* _pollTimer = nullptr;
    QTimer* _reconnectTimer = nullptr;
    QTimer* _realtimeConnectTimer = nullptr;
    int _realtimeAttempt = 0;
    QWebSocket* _realtimeSocket = nullptr;
    bool _realtimeConnecting = false;
    std::unique_ptr<SecureSessionStore> _sessionStore;
    bool _booting = true;
    bool _restoringSession = false;
    bool _verifyingSession = false;
    bool _termsAccepted = false;
    bool _privacyConfirmed = false;
    QJsonObject _legalDocuments;
    int _sessionGeneration = 0;
    QString _accountType = QStringLiteral("customer");
    std::optional<QString> _token;
    std::optional<QJsonObject> _user;
    QString _connectionStatus = QStringLiteral("未连接");
    int _navIndex = NavHome;
    int _providerInitialTab = 0;
    JsonList _services;
    JsonList _orders;
    JsonList _conversations;
    JsonList _messages;
    JsonList _providerServices;
    QJsonObject _providerProfile;
    JsonList _content;
    QString _region = QStringLiteral("全国");
    bool _locating = false;
    std::optional<GeoPoint> _lastPosition;
    QString _servicesQuery;
    QString _serviceCategory;
    bool _servicesLoading = false;
    int _servicesRequestSeq = 0;
    int _contentRequestSeq = 0;
    std::optional<QString> _servicesError;
    std::optional<QString> _contentError;
    bool _contentLoading = false;
    bool _contentHasMore = false;
    bool _polling = false;
    bool _servicesHasMore = false;
    bool _ordersLoading = false;
    std::optional<QString> _ordersError;
    int _ordersRequestSeq = 0;
    int _ordersPage = 1;
    int _ordersTotal = 0;
    QMap<QString, QString> _orderFilters;
    QJsonObject _orderStats;
    JsonList _quotes;
    bool _quotesLoading = false;
    bool _quotesHasMore = false;
    int _quotesRequestSeq = 0;
    std::optional<QString> _quotesError;
    ObservableInt* _quotesRevision = nullptr;
    int _reconnectAttempts = 0;
    QString _contentQuery;
    QString _contentCategory;
    std::optional<QString> _checkedApiBase;
    std::optional<int> _schemaVersion;
    bool _serverReachable = false;
    std::optional<qint64> _serverCheckedAt; // microseconds since the epoch
    // Keyed like the stored entry (session scope, user, quote), so that a key never follows
    // the quote number into another account or server; emptied at logout.
    QMap<QString, QString> _orderIdempotencyKeys;
    std::optional<QJsonObject> _activeConversation;
    bool _loggingIn = false;
    bool _guestBrowsing = false;
    bool _sendingAttachment = false;
    std::unique_ptr<AudioRecorder> _recorder;
    std::unique_ptr<AudioPlayer> _player;
    std::optional<QString> _temporaryMediaDir;
    QHash<QString, std::shared_ptr<PendingAttachmentDownload>> _attachmentCache;
    bool _showPassword = false;
    std::optional<QString> _loginNotice;

    // Not part of the shared state: the limits of one backend call and of the realtime
    // channel.
    RequestLimits _requestLimits;
    RealtimeLimits _realtimeLimits;
    // One second of the voice dialog's counter; tests shorten it.
    std::chrono::milliseconds _voiceSecond{1000};
    // What the current session owns beyond the fields above (see Session); never null.
    std::unique_ptr<Session> _session;

    // ---- Page infrastructure -----------------------------------------------------------
    // "The page is still shown": a guard that turns null once the state is gone.
    QPointer<HomePageState> _alive() { return QPointer<HomePageState>(this); }
    // "Update the page": apply a change, then refresh the views once this event-loop turn.
    void _update(const std::function<void()>& change);
    void _scheduleRefresh();
    // Start an operation without waiting; failures go to _showError.
    void _start(QCoro::Task<> task);
    // Start an operation without waiting; failures are dropped (the operation reports
    // its own failures or never fails).
    void _startQuietly(QCoro::Task<> task);
    // The guarded action of views and dialogs, whose callbacks may fire after the state is
    // gone: a callback that starts `op` (a callable taking the state, or an operation with
    // the `bound` arguments) while the state lives, and does nothing afterwards. Failures go
    // to _showError; the quiet ones drop them. _starterTaking<Args...> passes the callback's
    // own arguments on after `bound` (listed, so that a signal's extra arguments never slip
    // into an operation's optional parameters).
    template <typename Op, typename... Bound> auto _starter(Op op, Bound... bound) {
        return _guarded<true>(std::move(op), std::move(bound)...);
    }
    template <typename Op, typename... Bound> auto _quietStarter(Op op, Bound... bound) {
        return _guarded<false>(std::move(op), std::move(bound)...);
    }
    template <typename... Args, typename Op> auto _starterTaking(Op op) {
        return _guardedTaking<true, Args...>(std::move(op));
    }
    template <typename... Args, typename Op> auto _quietStarterTaking(Op op) {
        return _guardedTaking<false, Args...>(std::move(op));
    }
    // Waits the given time on the event loop.
    static QCoro::Task<> _delay(std::chrono::milliseconds duration);
    qint64 _nowMicros() const;
    // The window dialogs open over: the topmost modal page when one is open, else the main
    // window holding the page (none for a state without a page, as in tests).
    QWidget* _dialogHost() const;

    // ---- App shell: navigation and page frame ------------------------------------------
    void _selectNav(int index, bool transactions = false);
    void _goToLogin();
    void _showError(const std::exception_ptr& error);
    // Shows a transient message in the notice bar (4 s by default).
    void _showNotice(const QString& text,
                     std::chrono::milliseconds duration = std::chrono::seconds(4));
    ListFailureCard* _listFailure(const QString& message, std::function<void()> retry, bool stale,
                                  bool policy = false);
    QWidget* _sectionHeader(const QString& title, QWidget* trailing = nullptr);
    QCoro::Task<std::optional<QString>> _askControlNote(QString title);
    // The builders of the frame's pages; each page then refreshes itself from the state. The
    // frame builds them once per session.
    QWidget* _homePage();
    QWidget* _policiesPage();
    QWidget* _servicesPage();
    // The destinations of the rail and the bottom bar, and the unread count of their badge.
    QList<NavDestination> _destinations(int unreadCount) const;
    int _unreadCount() const;
    // Which page the frame shows for _navIndex.
    FramePage _page() const;
    // The "消息" page (built in chat/).
    QWidget* _conversationsPage();
    // "我的" of a customer, and the workbenches of an institution owner and of its staff.
    QWidget* _profilePage();
    QWidget* _providerPage();
    QWidget* _staffPage();

    // ---- Backend access ----------------------------------------------------------------
    QCoro::Task<> _loadApiAddress();
    QCoro::Task<QJsonValue> _request(QString path, RequestOptions options = {});
    QCoro::Task<> _checkServer();
    QString _backendVersionMessage() const;
    // The current API base as requests use it (trimmed, one trailing "/" removed).
    QString _effectiveBase() const;
    // The server address dialog of the title bar's gear button.
    QCoro::Task<> _showSettings();

    // ---- Session and account access ----------------------------------------------------
    QString _sessionScope() const;
    QCoro::Task<> _restoreSession();
    QCoro::Task<> _saveSession();
    QCoro::Task<> _logout();
    // Gives the next session a fresh Session; `ended` also tells the views that the session
    // is over (the page frame and the dialogs built for it go).
    void _renewSession(bool ended);
    QCoro::Task<> _clearTemporaryMedia();
    // Stops the player and the recorder, waits for the audio back end to let go, then
    // destroys them; the next use makes new ones.
    QCoro::Task<> _releaseAudio();
    // Run by the login button and by Enter in the password field.
    QCoro::Task<> _attemptLogin();
    QCoro::Task<> _login();
    // The lists of a session that has just begun, one after the other.
    QCoro::Task<> _loadSessionLists();
    QCoro::Task<> _loadLegalDocuments();
    // The two agreement rows; the getters are read again on every refresh of the page.
    QWidget* _agreementChoices(std::function<bool()> terms, std::function<bool()> privacy,
                               std::function<void(bool)> onTerms,
                               std::function<void(bool)> onPrivacy, bool registration = false);
    QCoro::Task<> _readLegalDocument(QString id);
    QJsonObject _legalPayload(bool terms, bool privacy) const;
    QCoro::Task<bool> _ensurePrivacyConsent();
    QCoro::Task<bool> _promptPasswordChange();
    // The registration and password recovery dialog of the login page's links.
    QCoro::Task<> _showAccountAccess(bool recovering = false);

    // ---- Live updates ------------------------------------------------------------------
    QCoro::Task<> _poll();
    void _connectRealtime();
    void _handleRealtime(const QString& text);
    void _scheduleReconnect();
    void _realtimeDisconnected();
    void _requestConversationSync(const QJsonObject& conversation);
    // The wait before reconnect attempt `attempts` (clamped to the delay list).
    std::chrono::milliseconds _reconnectDelay(int attempts) const;

    // ---- Service hall and content ------------------------------------------------------
    // Options of the services and policy loads; omitted filters keep the ones in force.
    struct ListLoad {
        std::optional<QString> query;
        std::optional<QString> category;
        bool more;
        static ListLoad withQuery(QString text) { return {std::move(text), std::nullopt, false}; }
        static ListLoad withCategory(QString name) {
            return {std::nullopt, std::move(name), false};
        }
        static ListLoad nextPage() { return {std::nullopt, std::nullopt, true}; }
    };
    QCoro::Task<> _loadServices(ListLoad options = {});
    QCoro::Task<> _loadContent(ListLoad options = {});
    QCoro::Task<> _showCityPicker();
    QCoro::Task<> _showServiceCategories();
    // `below` is the page the institution is opened over; `closeParent` closes it too when
    // the user leaves towards a conversation or the login.
    QCoro::Task<> _showInstitution(JsonList services, bool closeParent = false,
                                   QWidget* below = nullptr);
    QWidget* _serviceCard(const QJsonObject& service, std::function<void()> beforeAction);
    static QString _serviceRegionLabel(const QJsonObject& record);
    QCoro::Task<JsonList> _policyServiceDirectory(QString provider = {}, bool local = true);
    QWidget* _policyCard(const QJsonObject& item);
    QCoro::Task<> _showArticle(QJsonObject item);
    QCoro::Task<> _openPolicySource(QString url);
    QCoro::Task<> _showPolicyReminders();
    QCoro::Task<> _policyReminderSettings();
    // Where "咨询报价" hands over to the conversations.
    void _consultInstitution(const QString& username);

    // ---- Conversations and chat --------------------------------------------------------
    // Where the open conversation's catch-up continues: messages after this id.
    qint64 _messagesAfter() const;
    // Texts sent but not yet stored by the server, in the order typed; dropped at logout.
    QList<PendingMessage> _pendingMessages;
    // One sender works through _pendingMessages at a time, so they arrive in order.
    bool _sendingPending = false;

    QCoro::Task<> _loadConversations();
    QCoro::Task<> _openConversation(QJsonObject conversation);
    QCoro::Task<> _startConversation(QString username);
    QCoro::Task<> _chooseProviderConversation();
    void _closeConversation();
    QWidget* _chatPage();
    // Queues the composer's text as a pending message and sends what is pending.
    QCoro::Task<> _sendMessage();
    // Sends the pending messages one after the other, oldest first, until all are stored, one
    // fails for a network reason (they all wait for the next try) or the session ends. A
    // refusal by the server puts its text back into the composer (of its conversation, once
    // that is open again) and goes on with the next.
    QCoro::Task<> _sendPendingMessages();
    // A try now, when something is pending and no sender runs: after the backend answered
    // again, and when the user asks.
    void _retryPendingMessages();
    void _deletePendingMessage(const QString& clientId);
    // The pending messages of one conversation as bubbles: own message records without an id,
    // carrying "pending" ("sending" or "failed").
    JsonList _pendingBubbles(qint64 conversationId) const;
    // The peer has received the open conversation's messages up to one id and read them up to
    // another: the labels of the user's own messages follow.
    void _applyReceipt(qint64 conversationId, qint64 deliveredUpTo, qint64 readUpTo);
    // Where the poll asks from: before the oldest own message whose label may still move, so
    // that the answer refreshes those labels as well as bringing what is new.
    qint64 _messagesPollAfter() const;
    QCoro::Task<> _chooseQuickReply();
    QCoro::Task<> _moderateMessage(QJsonObject message, QString action);
    // Appends the received messages whose ids are not held yet, in their order. A complete
    // "everything after the cursor" answer also moves the cursor.
    void _appendMessages(const JsonList& received, bool advancesCursor);
    bool _isOwnMessage(const QJsonObject& message) const;

    // Attachments: downloads shared through the bounded cache (by id text), saving, voice
    // playback from the session's temporary folder, and sending pictures, files and voice.
    QCoro::Task<QJsonObject> _loadAttachment(QString id);
    QCoro::Task<> _saveAttachment(QJsonObject attachment);
    QCoro::Task<> _playVoice(QJsonObject attachment);
    QCoro::Task<QString> _temporaryMedia();
    QCoro::Task<> _pickChatAttachment(bool picture);
    QCoro::Task<> _sendChatFile(qint64 conversationId, QString file, QString kind);
    QCoro::Task<> _recordVoice();
    // Files dropped onto the chat page, sent one after the other, and a picture pasted into
    // the composer; both take the way of the buttons above.
    QCoro::Task<> _sendChatFiles(QStringList files);
    QCoro::Task<> _pasteChatPicture(QImage picture);

    // ---- Quotes and orders -------------------------------------------------------------
    QCoro::Task<> _loadQuotes(bool more = false);
    // The quote panel of the current state; it follows the state in place and hides itself
    // when there is nothing to show. `updated` runs after every action that may have changed
    // quotes, `onOrdered` after an order was placed. Built inside `parent`.
    QWidget* _quoteWidget(QWidget* parent, bool expanded = false,
                          std::function<void()> updated = {}, std::function<void()> onOrdered = {});
    QCoro::Task<> _showQuotesSheet();
    QCoro::Task<> _editQuote(std::optional<QJsonObject> quote = std::nullopt);
    QCoro::Task<> _withdrawQuote(QJsonObject quote, std::function<void()> updated = {});
    QCoro::Task<> _confirmQuote(QJsonObject quote);
    QCoro::Task<bool> _placeOrder(QJsonObject quote);
    QCoro::Task<> _loadOrders(std::optional<QMap<QString, QString>> filters = std::nullopt,
                              bool more = false);
    // The quote panel above the order panel, as the customer's page and the workbenches
    // show it.
    QWidget* _transactionsView(TransactionsSide side);
    QCoro::Task<> _changeOrder(QJsonObject order, QString status);
    QCoro::Task<> _decideOrder(QJsonObject order, bool accept);
    QCoro::Task<> _reportOrder(QJsonObject order);
    // "导出凭证": the order with its quote and history as a PDF where the user chooses.
    QCoro::Task<> _exportOrderEvidence(QJsonObject order);
    QCoro::Task<> _assignStaff(QString kind, qint64 objectId);

    // ---- Provider workbench ------------------------------------------------------------
    // The owner's own services and institution profile, both at once; nothing for others.
    QCoro::Task<> _loadProviderServices();
    QCoro::Task<> _toggleProviderService(QJsonObject service);
    // Without a service it adds one.
    QCoro::Task<> _editProviderService(std::optional<QJsonObject> service = std::nullopt);
    QCoro::Task<> _editProviderLocation();
    QCoro::Task<> _submitProviderQualification();
    QCoro::Task<> _manageInstitutionStaff();
    // Without a record it adds a staff member, with one it resets that member's password.
    QCoro::Task<> _editInstitutionStaff(std::optional<QJsonObject> staff = std::nullopt);
    // Uploads one local file as {"filename", "kind", "content_base64"} to `path` and gives the
    // answer object. Files over 8 MiB are refused; the file is read in pieces between which
    // the UI runs on.
    QCoro::Task<QJsonObject> _uploadFile(QString path, QString file, QString kind);

    // ---- Profile and account management ------------------------------------------------
    // The settings row of the account pages: icon, title and chevron; a tap runs `action`.
    QWidget* _accountSetting(const QString& title, LineIcon icon, std::function<void()> action);
    QCoro::Task<> _changePassword();
    QCoro::Task<> _manageSessions();
    QCoro::Task<> _manageBlocks();
    QCoro::Task<> _privacyRequests();
    QCoro::Task<> _myReports();
    QCoro::Task<> _deactivateMyAccount();

signals:
    // The views refresh themselves in place from the state.
    void changed();
    // A logout ended the session: what was built for it must go now.
    void sessionEnded();
    void noticeRequested(const QString& text, int milliseconds);
    // A message of the other side has just arrived (by push, poll or sync).
    void peerMessageArrived(const QJsonObject& message);

private:
    template <bool reporting, typename Op, typename... Bound> auto _guarded(Op op, Bound... bound) {
        return [alive = _alive(), op = std::move(op), ... bound = std::move(bound)] {
            if (!alive)
                return;
            if constexpr (reporting)
                alive->_start(std::invoke(op, *alive, bound...));
            else
                alive->_startQuietly(std::invoke(op, *alive, bound...));
        };
    }

    template <bool reporting, typename... Args, typename Op> auto _guardedTaking(Op op) {
        return [alive = _alive(), op = std::move(op)](Args... args) {
            if (!alive)
                return;
            if constexpr (reporting)
                alive->_start(std::invoke(op, *alive, std::forward<Args>(args)...));
            else
                alive->_startQuietly(std::invoke(op, *alive, std::forward<Args>(args)...));
        };
    }

    friend class OpenPageClaim;
    bool m_refreshPending = false;
    // The kinds of page being fetched or shown (see OpenPageClaim).
    QStringList m_openPages;
};

} // namespace yvn
