// The gates after a login (forced password change, privacy notice) and the legal documents.
#include "gui_driver.h"
#include "login_page_fixture.h"

#include <QSignalSpy>

using namespace yvn;
using namespace yvn::test;

namespace {

// Replaces the field's content, so the password dialog can be filled again after a refusal.
void typeInto(QDialog* dialog, const QString& field, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(field);
    QVERIFY2(edit, qPrintable(field));
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Replaces the accepted notice that serveAccount installs, so it has to be called after it. The
// version given here is the one an acceptance must name.
void pendingNotice(TestBackend& backend) {
    backend.on("GET", "/api/me/privacy",
               Reply::json(QJsonObject{{"configured", true},
                                       {"accepted", false},
                                       {"notice", "我们收集的信息……"},
                                       {"version", "2025-05"}}));
    backend.on("POST", "/api/me/privacy/accept", Reply::json(QJsonObject{{"ok", true}}));
}

// Starts a login with the boxes ticked; the caller answers the gates.
void startLogin(LoginPageFixture& f, const QString& password = "Temp-Pass-01") {
    // Returns as soon as the button is clicked. The login is then still running and will stop at
    // the first gate, so callers wait for the dialog they expect.
    f.tickBoth();
    f.type("alice", password);
    f.clickLogin();
}

} // namespace

// Tests of the whole login use LoginPageFixture and go through the page. Those of a single state
// method use StateFixture and set the fields of HomePageState themselves, which leaves out the
// login and its gates.
class ConsentTest : public QObject {
    Q_OBJECT
private slots:
    // Leaving the forced password change must undo the whole login: no token in the state, none in
    // the credential store, the page usable again and the server session closed.
    void refusedPasswordChangeEndsTheLogin() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1", customer(/*mustChange=*/true));
        QVERIFY(f.start());
        startLogin(f);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog("passwordChangeDialog")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("请先修改临时密码"));
        clickIn(dialog, "passwordChangeLogoutButton");
        QTRY_COMPARE(f.notice(), QStringLiteral("修改密码后才能继续"));
        QVERIFY(!f.state()._token);
        QVERIFY(!f.state()._loggingIn);
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
        // The logout request is waited for, as it may reach the backend after the notice is
        // already on the page.
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        QCOMPARE(f.backend.countOf("/api/change-password"), 0);
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
    }

    // Takes one login through both gates in their order, password first and privacy notice second,
    // with the refusals of the password dialog on the way.
    void passwordChangeChecksThenContinuesTheLogin() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1", customer(/*mustChange=*/true));
        pendingNotice(f.backend);
        f.backend.on("POST", "/api/change-password", Reply::json(QJsonObject{{"ok", true}}));
        QVERIFY(f.start());
        startLogin(f, "Temp-Pass-01");
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog("passwordChangeDialog")));

        // Too short (11 characters), then two different entries: neither reaches the server.
        typeInto(dialog, "newPasswordEdit", "abcdefghijk");
        typeInto(dialog, "confirmPasswordEdit", "abcdefghijk");
        clickIn(dialog, "passwordChangeSaveButton");
        QTRY_COMPARE(f.bar(), QStringLiteral("密码至少 12 位，且两次输入必须一致"));
        typeInto(dialog, "newPasswordEdit", "Fresh-Password-2025");
        typeInto(dialog, "confirmPasswordEdit", "Fresh-Password-2026");
        // The second refusal shows the same text as the first, so the old bar must go or the next
        // comparison would pass without a new message.
        f.clearBars();
        clickIn(dialog, "passwordChangeSaveButton");
        QTRY_COMPARE(f.bar(), QStringLiteral("密码至少 12 位，且两次输入必须一致"));
        QCOMPARE(f.backend.countOf("/api/change-password"), 0);
        QVERIFY(dialog->isVisible());

        // A refusal of the server keeps the dialog open.
        f.backend.on("POST", "/api/change-password", Reply::error(400, "新密码太弱"));
        // Only the confirmation is typed again: the new password still holds the entry ending in
        // 2025, so the two now match and the request reaches the server.
        typeInto(dialog, "confirmPasswordEdit", "Fresh-Password-2025");
        clickIn(dialog, "passwordChangeSaveButton");
        QTRY_COMPARE(f.bar(), QStringLiteral("新密码太弱"));
        QVERIFY(dialog->isVisible());

        f.backend.on("POST", "/api/change-password", Reply::json(QJsonObject{{"ok", true}}));
        // The button is off while the refused request winds up, and clickIn insists on an enabled
        // button.
        QTRY_VERIFY(dialog->findChild<QPushButton*>("passwordChangeSaveButton")->isEnabled());
        clickIn(dialog, "passwordChangeSaveButton");
        QTRY_VERIFY(!visibleDialog("passwordChangeDialog"));
        // The refused attempt was recorded as well, so last() picks the accepted one. The current
        // password was never typed into this dialog; it comes from the login form.
        const QJsonObject change = f.backend.requestsTo("/api/change-password").last().json();
        QCOMPARE(change, (QJsonObject{{"current_password", "Temp-Pass-01"},
                                      {"new_password", "Fresh-Password-2025"}}));
        QCOMPARE(f.backend.requestsTo("/api/change-password").last().header("authorization"),
                 QByteArray("Bearer tok-1"));

        // The login goes on with the privacy notice.
        QDialog* privacy = nullptr;
        QTRY_VERIFY((privacy = visibleDialog("privacyConsentDialog")));
        // The backend's user record still says true, so the state must have cleared the flag
        // itself after the change.
        QCOMPARE(f.state()._user->value("must_change_password"), QJsonValue(false));
        auto* accept = privacy->findChild<QPushButton*>("privacyAcceptButton");
        // Accepting is possible only once the box is ticked.
        QVERIFY(!accept->isEnabled());
        QVERIFY(click(privacy->findChild<QCheckBox*>("privacyConsentCheck"), QPoint(4, 8)));
        QTRY_VERIFY(accept->isEnabled());
        QVERIFY(click(accept));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QTRY_VERIFY(!f.state()._loggingIn);
        const RecordedRequest accepted = f.backend.requestsTo("/api/me/privacy/accept").value(0);
        // The version comes from the notice the server sent, "2025-05", so the acceptance is tied
        // to the text that was shown.
        QCOMPARE(accepted.json(),
                 (QJsonObject{{"policy_version", "2025-05"}, {"acknowledge", true}}));
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
    }

    // The session a login opened ends while its gate waits (the poll found the token
    // expired, say) and the user logs in again: the old gate's answer ends nothing.
    void anEndedLoginsGateLeavesTheNextSessionAlone_data() {
        // With the flag true the login stops at the password dialog, even though a notice is
        // pending too. With it false it goes straight to the notice, so both gates are covered.
        QTest::addColumn<bool>("mustChange");
        QTest::newRow("password change") << true;
        QTest::newRow("privacy notice") << false;
    }
    void anEndedLoginsGateLeavesTheNextSessionAlone() {
        QFETCH(bool, mustChange);
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1", customer(mustChange));
        // The first account still has a notice to accept; the second has none.
        f.backend.on("GET", "/api/me/privacy", [](const RecordedRequest& request) {
            // The answer depends on who asks: tok-1 gets accepted = false and stops at the notice,
            // while tok-2 gets true and passes without a gate.
            const bool first = request.header("authorization") == "Bearer tok-1";
            return Reply::json(QJsonObject{{"configured", true},
                                           {"accepted", !first},
                                           {"notice", "隐私告知正文"},
                                           {"version", "v1"}});
        });
        QVERIFY(f.start());
        startLogin(f);
        const QString gateName = mustChange ? "passwordChangeDialog" : "privacyConsentDialog";
        QDialog* gate = nullptr;
        QTRY_VERIFY((gate = visibleDialog(gateName)));

        HomePageState& s = f.state();
        // The first session is ended underneath its open gate, which stays on screen and is
        // answered only after the second login has finished.
        QVERIFY(finishTask(s._logout()));
        f.backend.on("POST", "/api/login",
                     Reply::json(QJsonObject{{"token", "tok-2"}, {"user", customer()}}));
        // The second login is set up in the state directly, because the first login's dialog is
        // still open.
        s._termsAccepted = s._privacyConfirmed = true;
        s._password->setText("Second-Pass-02");
        QVERIFY(finishTask(s._login()));
        QCOMPARE(s._token, std::optional<QString>("tok-2"));

        // The pointer turns null when the dialog is deleted, which marks the point where the old
        // login goes on with its answer.
        QPointer<QDialog> answered = gate;
        clickIn(gate, mustChange ? "passwordChangeLogoutButton" : "privacyLogoutButton");
        // The gate releases its dialog just before the old login takes its answer.
        QTRY_VERIFY(!answered);
        // The old gate was answered with a logout, the answer that would normally clear the token
        // and the stored credential. Both must still be those of the second login.
        QCOMPARE(s._token, std::optional<QString>("tok-2"));
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-2"));
        QVERIFY(!s._loginNotice);
        QCOMPARE(f.current(), QStringLiteral("pageFrame"));
        // How many logouts arrive is left open; what counts is that none of them carries tok-2,
        // which would close the new session on the server.
        for (const RecordedRequest& request : f.backend.requestsTo("/api/logout"))
            QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-1"));
    }

    // The version is passed on in the JSON type it came in: text stays text and 3 stays a number.
    // When the notice has none, policy_version is sent as null and not left out.
    void acceptanceNamesTheVersionReceived_data() {
        QTest::addColumn<QJsonValue>("version");
        QTest::newRow("text") << QJsonValue("2025-05");
        QTest::newRow("number") << QJsonValue(3);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    }
    void acceptanceNamesTheVersionReceived() {
        QFETCH(QJsonValue, version);
        StateFixture f;
        QJsonObject status{{"configured", true}, {"accepted", false}, {"notice", "正文"}};
        if (!version.isUndefined())
            status.insert("version", version);
        f.backend.on("GET", "/api/me/privacy", Reply::json(status));
        f.backend.on("POST", "/api/me/privacy/accept", Reply::json(QJsonObject{{"ok", true}}));
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        // Setting the token and user by hand puts the state where a login would have brought it,
        // so only the privacy gate runs.
        s._token = QStringLiteral("tok-1");
        s._user = customer();
        // Three outcomes are needed: empty while the dialog is open, then true or false. The
        // coroutine holds its own reference to the result, but takes the state by reference, so
        // the fixture has to outlive it.
        auto answer = std::make_shared<std::optional<bool>>();
        [](HomePageState& state, std::shared_ptr<std::optional<bool>> out) -> QCoro::Task<> {
            *out = co_await state._ensurePrivacyConsent();
        }(s, answer);
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog("privacyConsentDialog")));
        QVERIFY(click(dialog->findChild<QCheckBox*>("privacyConsentCheck"), QPoint(4, 8)));
        clickIn(dialog, "privacyAcceptButton");
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(**answer, true);
        const RecordedRequest accepted = f.backend.requestsTo("/api/me/privacy/accept").value(0);
        QCOMPARE(accepted.json(),
                 (QJsonObject{{"policy_version", version.isUndefined() ? QJsonValue() : version},
                              {"acknowledge", true}}));
        QCOMPARE(accepted.header("authorization"), QByteArray("Bearer tok-1"));
    }

    // Refusing the notice has the same effect as refusing the password change. The dialog can be
    // left only through its buttons, so the gate gets a definite answer.
    void refusedPrivacyNoticeEndsTheLogin() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        pendingNotice(f.backend);
        QVERIFY(f.start());
        startLogin(f);
        QDialog* privacy = nullptr;
        QTRY_VERIFY((privacy = visibleDialog("privacyConsentDialog")));
        QCOMPARE(privacy->findChild<QLabel*>("privacyNoticeText")->text(),
                 QStringLiteral("我们收集的信息……"));
        // Escape does not dismiss it.
        QTest::keyClick(privacy, Qt::Key_Escape);
        // A close could take a few turns of the event loop, so the test gives it 100 ms before
        // checking that the dialog is still there.
        QTest::qWait(100);
        QVERIFY(privacy->isVisible());
        clickIn(privacy, "privacyLogoutButton");
        QTRY_COMPARE(f.notice(), QStringLiteral("接受当前隐私告知后才能使用账号功能"));
        QVERIFY(!f.state()._token);
        QCOMPARE(f.backend.countOf("/api/me/privacy/accept"), 0);
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
    }

    // The refused gate's logout takes its time: the login is still running until it ends,
    // so the page stays busy and no second login can start.
    void refusedGateKeepsTheLoginBusyUntilItEnds() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        pendingNotice(f.backend);
        // 1500 ms leaves a wide gap between the logout's arrival and its answer; the checks for
        // the busy state run inside it.
        f.backend.on("POST", "/api/logout", Reply::json(QJsonObject{{"ok", true}}).after(1500));
        QVERIFY(f.start());
        startLogin(f);
        QDialog* privacy = nullptr;
        QTRY_VERIFY((privacy = visibleDialog("privacyConsentDialog")));
        clickIn(privacy, "privacyLogoutButton");
        // From here until the delayed answer the old login is known to be waiting for its logout.
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        QVERIFY(f.state()._loggingIn);
        QVERIFY(!f.find<QCheckBox>("login-terms")->isEnabled());
        // The attempt must end at once without a request: the login count below stays at 1, from
        // the first login.
        QVERIFY(finishTask(f.state()._attemptLogin()));
        QCOMPARE(f.backend.countOf("/api/login"), 1);
        // The notice appears only when the logout has been answered, so it also marks the end of
        // the busy time.
        QTRY_COMPARE(f.notice(), QStringLiteral("接受当前隐私告知后才能使用账号功能"));
        QVERIFY(!f.state()._loggingIn);
        QTRY_VERIFY(f.find<QCheckBox>("login-terms")->isEnabled());
    }

    // The server's own message is shown when it sends one; otherwise a fixed text takes its place.
    void unconfiguredNoticeKeepsTheAccountOut_data() {
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("server message")
            << QJsonObject{{"configured", false}, {"message", "隐私告知尚未发布"}}
            << "隐私告知尚未发布";
        QTest::newRow("no message") << QJsonObject{{"configured", false}} << "隐私告知未配置";
    }
    // An account that has no notice to accept is turned away, not let through: no dialog is
    // answered here, and the login ends without a token.
    void unconfiguredNoticeKeepsTheAccountOut() {
        QFETCH(QJsonObject, status);
        QFETCH(QString, notice);
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        f.backend.on("GET", "/api/me/privacy", Reply::json(status));
        QVERIFY(f.start());
        startLogin(f);
        QTRY_COMPARE(f.notice(), notice);
        QVERIFY(!f.state()._token);
        QVERIFY(!f.state()._loggingIn);
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QVERIFY(!f.platform.credentials->entries.contains(launcherKey()));
    }

    // One property is changed in each row, so the role and the demo flag must each be enough to
    // skip the gate.
    void administratorsAndDemoAccountsSkipTheNotice_data() {
        QTest::addColumn<QJsonObject>("user");
        QJsonObject admin = customer();
        admin.insert("role", "admin");
        QJsonObject demo = customer();
        demo.insert("is_demo", true);
        QTest::newRow("administrator") << admin;
        QTest::newRow("demo account") << demo;
    }
    void administratorsAndDemoAccountsSkipTheNotice() {
        QFETCH(QJsonObject, user);
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1", user);
        // The pending notice would hold up an ordinary customer, so reaching the page, with no
        // request for the notice, shows that the gate was skipped before asking.
        pendingNotice(f.backend);
        QVERIFY(f.start());
        startLogin(f);
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QTRY_VERIFY(!f.state()._loggingIn);
        QVERIFY(f.state()._token);
        QCOMPARE(f.backend.countOf("/api/me/privacy"), 0);
    }

    // The digests map a document's id to its sha256. A numeric id becomes a text key, so 5 turns
    // into "5", while its digest 12 stays a number; a missing digest is sent as null so that the
    // document is still named.
    void legalPayload_data() {
        QTest::addColumn<QJsonObject>("legal");
        QTest::addColumn<QJsonObject>("digests");
        QTest::newRow("no documents") << QJsonObject{{"configured", true}} << QJsonObject{};
        QTest::newRow("as received")
            << legalDocuments()
            << QJsonObject{{"account", "aa11"}, {"service", "bb22"}, {"privacy", "cc33"}};
        QTest::newRow("numeric id")
            << QJsonObject{{"documents", QJsonArray{QJsonObject{{"id", 5}, {"sha256", 12}}}}}
            << QJsonObject{{"5", 12}};
        QTest::newRow("digest missing")
            << QJsonObject{{"documents", QJsonArray{QJsonObject{{"id", "account"}}}}}
            << QJsonObject{{"account", QJsonValue::Null}};
    }
    void legalPayload() {
        QFETCH(QJsonObject, legal);
        QFETCH(QJsonObject, digests);
        StateFixture f;
        QVERIFY(f.startState());
        f.state->_legalDocuments = legal;
        // The two flags differ so that a mix-up of the arguments would show.
        QCOMPARE(f.state->_legalPayload(true, false), (QJsonObject{{"terms_accepted", true},
                                                                   {"privacy_read", false},
                                                                   {"document_digests", digests}}));
    }

    void loadingDocuments() {
        StateFixture f;
        f.backend.on("GET", "/api/legal/documents", Reply::json(legalDocuments(true, true)));
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        // Starting the state has already loaded the documents, so the route must be set before
        // startState().
        QCOMPARE(s._legalDocuments, legalDocuments(true, true));
        // A fresh load unticks both boxes; a failed one empties the documents only.
        s._termsAccepted = s._privacyConfirmed = true;
        QVERIFY(finishTask(s._loadLegalDocuments()));
        QVERIFY(!s._termsAccepted && !s._privacyConfirmed);
        s._termsAccepted = s._privacyConfirmed = true;
        // The request gets no answer at all. The documents must then be emptied, while the ticks
        // set just above stay, unlike after a successful load.
        f.backend.on("GET", "/api/legal/documents", Reply::dropped());
        QVERIFY(finishTask(s._loadLegalDocuments()));
        QVERIFY(s._legalDocuments.isEmpty());
        QVERIFY(s._termsAccepted && s._privacyConfirmed);
    }

    void readingADocument() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.start());
        // The links of the agreement rows open the documents.
        auto* rows = f.find<QWidget>("agreementChoices");
        QLabel* privacyLink = nullptr;
        // The links sit inside label text, so the right label is found by its href, which is also
        // the id of the document it opens.
        for (auto* label : rows->findChildren<QLabel*>())
            if (label->text().contains("href=\"privacy\""))
                privacyLink = label;
        QVERIFY(privacyLink);
        // Sending the signal directly avoids having to find the link's pixels within the text.
        emit privacyLink->linkActivated("privacy");
        QDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = visibleDialog("legalDocumentDialog")));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("隐私政策"));
        QCOMPARE(dialog->findChild<QLabel*>("legalDocumentBody")->text(),
                 QStringLiteral("隐私政策正文"));
        // The privacy policy is published, so it has no draft note; the "service" document below
        // is a draft and must show one.
        QVERIFY(!dialog->findChild<QLabel*>("legalDocumentDraftNote"));
        QPointer<QDialog> first = dialog;
        clickIn(dialog, "legalDocumentCloseButton");
        QTRY_VERIFY(!first); // closed and released

        // Started without waiting for it to finish, because the dialog has to be examined while it
        // is open.
        f.state()._start(f.state()._readLegalDocument("service"));
        QTRY_VERIFY((dialog = visibleDialog("legalDocumentDialog")));
        QCOMPARE(dialog->findChild<QLabel*>("legalDocumentDraftNote")->text(),
                 QStringLiteral("内测审阅稿，尚未正式生效"));
        QPointer<QDialog> second = dialog;
        clickIn(dialog, "legalDocumentCloseButton");
        QTRY_VERIFY(!second);

        // No document in legalDocuments() has this id, so a message must appear in place of an
        // empty dialog.
        f.state()._start(f.state()._readLegalDocument("authentication"));
        QTRY_COMPARE(f.bar(), QStringLiteral("协议暂不可用，请重新加载或联系平台。"));
        QVERIFY(!visibleDialog("legalDocumentDialog"));
    }

    // Checks the agreement rows on their own, outside the login page. With configured false and
    // testing true, both the review note and the reload button have to show.
    void reviewNoteAndRegistrationReload() {
        StateFixture f;
        f.backend.on("GET", "/api/legal/documents", Reply::json(legalDocuments(false, true)));
        QVERIFY(f.startState());
        HomePageState& s = *f.state;
        // The rows keep no value of their own: they read the tick through the first function and
        // write it through the third. terms is declared before rows, so it outlives the widgets
        // that refer to it.
        bool terms = true;
        std::unique_ptr<QWidget> rows(s._agreementChoices(
            [&] { return terms; }, [] { return false; }, [&](bool v) { terms = v; }, nullptr,
            /*registration=*/true));
        rows->show();
        auto* box = rows->findChild<QCheckBox*>("registration-terms");
        QVERIFY(box && box->isChecked());
        QVERIFY(rows->findChild<QCheckBox*>("registration-privacy"));
        QVERIFY(rows->findChild<QWidget*>("registration-testing-note")->isVisible());
        auto* reload = rows->findChild<QPushButton*>("reloadLegalDocumentsButton");
        QVERIFY(reload && reload->isVisible());
        // The box starts ticked, so one click unticks it and the setter must store false.
        QVERIFY(click(box, QPoint(4, box->height() / 2)));
        QVERIFY(!terms);

        f.backend.on("GET", "/api/legal/documents", Reply::json(legalDocuments(true, false)));
        // Starting the state has already loaded the documents, so the count is taken just before
        // the click and must rise by exactly one.
        const int loads = f.backend.countOf("/api/legal/documents");
        QVERIFY(click(reload));
        QTRY_COMPARE(f.backend.countOf("/api/legal/documents"), loads + 1);
        // The new answer is configured and no longer testing, so the existing rows must drop both
        // the button and the note without being built again.
        QTRY_VERIFY(!reload->isVisible());
        QVERIFY(!rows->findChild<QWidget*>("registration-testing-note")->isVisible());
    }
};

QTEST_MAIN(ConsentTest)
#include "consent_test.moc"
