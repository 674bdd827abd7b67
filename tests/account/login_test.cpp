// The login page driven like a user: its controls, the login attempt and the login.
#include "gui_driver.h"
#include "login_page_fixture.h"

#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

// Each test builds its own fixture, so no page or request count carries over from another test.
// Replies needed while the page boots are set before start(); a reply changed after it only
// affects later requests.
class LoginTest : public QObject {
    Q_OBJECT
private slots:
    // The login button follows both boxes: one tick leaves it disabled, the second enables it, and
    // taking the terms tick away disables it again.
    void loginNeedsBothBoxes() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.start());
        auto* login = f.find<QPushButton>("loginButton");
        auto* terms = f.find<QCheckBox>("login-terms");
        auto* privacy = f.find<QCheckBox>("login-privacy");
        QVERIFY(login && terms && privacy);
        QCOMPARE(terms->accessibleName(),
                 QStringLiteral("我已阅读并同意《账号服务条款》及《用户服务协议》"));
        QCOMPARE(privacy->accessibleName(), QStringLiteral("我已阅读《隐私政策》"));
        QCOMPARE(f.find<QLineEdit>("usernameEdit")->accessibleName(), QStringLiteral("账号"));
        QCOMPARE(f.find<QLineEdit>("passwordEdit")->accessibleName(), QStringLiteral("密码"));
        QVERIFY(!login->isEnabled());
        // The click lands 4 pixels from the left edge at half height, not in the middle of the
        // box's long text.
        QVERIFY(click(terms, QPoint(4, terms->height() / 2)));
        QTRY_VERIFY(f.state()._termsAccepted);
        // Runs once the state holds the first tick, so a disabled button here means that one
        // consent is not enough.
        QVERIFY(!login->isEnabled());
        QVERIFY(click(privacy, QPoint(4, privacy->height() / 2)));
        QTRY_VERIFY(login->isEnabled());
        QVERIFY(f.state()._privacyConfirmed);
        QVERIFY(click(terms, QPoint(4, terms->height() / 2)));
        QTRY_VERIFY(!login->isEnabled());
        QVERIFY(!f.state()._termsAccepted);
    }

    // The Return key starts an attempt without the login button, so the consent check has to hold
    // on this path too, even with a username and password filled in.
    void enterWithAnUntickedBoxSendsNothing() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.start());
        f.type("alice", "secret-password");
        QVERIFY(click(f.find<QCheckBox>("login-terms"), QPoint(4, 8)));
        QTest::keyClick(f.find<QLineEdit>("passwordEdit"), Qt::Key_Return);
        QTRY_COMPARE(f.notice(), QStringLiteral("请先阅读并确认协议和隐私政策。"));
        // A count of zero would pass at once, so a request sent by mistake gets 200 ms to arrive
        // before it is checked.
        QTest::qWait(200);
        QCOMPARE(f.backend.countOf("/api/login"), 0);
    }

    // Both account types run through the same expectations, which shows that the chosen type
    // changes nothing in the login request.
    void loginSendsTheConsentAndLogsIn_data() {
        QTest::addColumn<QString>("typeButton");
        QTest::newRow("customer") << "customerTypeButton";
        QTest::newRow("institution") << "providerTypeButton";
    }
    void loginSendsTheConsentAndLogsIn() {
        QFETCH(QString, typeButton);
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.start());
        // Starts away from 0, so the later check for 0 proves that logging in resets the index.
        f.state()._navIndex = 3;
        QVERIFY(click(f.find<QPushButton>(typeButton)));
        f.tickBoth();
        // The spaces tell the two fields apart: "  alice  " has to arrive as "alice", while " pass
        // word " has to arrive unchanged.
        f.type("  alice  ", " pass word ");
        QTest::keyClick(f.find<QLineEdit>("passwordEdit"), Qt::Key_Return);
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));

        QCOMPARE(f.backend.countOf("/api/login"), 1);
        const QJsonObject body = f.backend.requestsTo("/api/login").value(0).json();
        // The whole object is compared, so an extra, missing or renamed key fails the test. The
        // digests tie the consent to the exact documents that were served.
        const QJsonObject expected{
            {"terms_accepted", true},
            {"privacy_read", true},
            {"document_digests",
             QJsonObject{{"account", "aa11"}, {"service", "bb22"}, {"privacy", "cc33"}}},
            {"username", "alice"},
            {"password", " pass word "},
            {"device_name", "windows"},
            {"remember_me", true}};
        QCOMPARE(body, expected);
        // No token exists before the login, so the request must not carry an authorization header.
        QVERIFY(f.backend.requestsTo("/api/login").value(0).header("authorization").isEmpty());

        HomePageState& s = f.state();
        // The frame may show while the lists still load; the login ends after them.
        QTRY_VERIFY(!s._loggingIn);
        QCOMPARE(s._token, std::optional<QString>("tok-1"));
        QCOMPARE(s._navIndex, 0);
        // The typed password must not stay in the field once the login has succeeded.
        QVERIFY(s._password->text().isEmpty());
        // The token is also written to the credential store, under the key for a launched local
        // backend, because the fixture supplies a launch address.
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-1"));
        QTRY_VERIFY(f.backend.countOf("/api/content") >= 1);
    }

    void oldBackendNeverReceivesALogin() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        // Replaces the 16 served by the fixture's constructor. The rest of the form is filled in
        // correctly, so the reported version is what stops the attempt.
        f.backend.serveHealth(15);
        QVERIFY(f.start());
        f.tickBoth();
        f.type("alice", "secret-password");
        f.clickLogin();
        QTRY_COMPARE(f.notice(), QStringLiteral("登录服务暂不可用，请稍后再试。"));
        QCOMPARE(f.backend.countOf("/api/login"), 0);
    }

    // Ticks given while no documents were loaded don't count as consent. The first attempt loads
    // the documents, clears both boxes and sends nothing; the second, after fresh ticks, logs in.
    void unloadedDocumentsAreReloadedAndConfirmedAgain() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        f.backend.on("GET", "/api/legal/documents", Reply::error(500, "维护中"));
        QVERIFY(f.start());
        QVERIFY(f.state()._legalDocuments.isEmpty());
        // Changed only after start(), so booting meets the error and the attempt itself has to
        // fetch the documents.
        f.backend.on("GET", "/api/legal/documents", Reply::json(legalDocuments()));
        f.tickBoth();
        f.type("alice", "secret-password");
        f.clickLogin();
        // This text shows in a notice bar, so it is read with bar() and not with notice(), which
        // reads the label on the login page.
        QTRY_COMPARE(f.bar(), QStringLiteral("请先阅读协议、勾选同意并确认已阅读隐私政策。"));
        // The boxes follow the state on the next refresh, after the notice has shown.
        QTRY_VERIFY(!f.find<QCheckBox>("login-terms")->isChecked());
        QTRY_VERIFY(!f.find<QCheckBox>("login-privacy")->isChecked());
        QCOMPARE(f.backend.countOf("/api/login"), 0);

        f.tickBoth();
        f.clickLogin();
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QCOMPARE(f.backend.countOf("/api/login"), 1);
    }

    // Here the documents request succeeds but reports that nothing is configured. The attempt then
    // ends with a notice on the page, unlike the reload case, which asks for the ticks again.
    void documentsStillMissing() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        f.backend.on("GET", "/api/legal/documents",
                     Reply::json(QJsonObject{{"configured", false}}));
        QVERIFY(f.start());
        f.tickBoth();
        f.clickLogin();
        QTRY_COMPARE(f.notice(), QStringLiteral("登录资料暂未准备好，请稍后再试。"));
        QCOMPARE(f.backend.countOf("/api/login"), 0);
    }

    // A refusal has to leave the page ready for another try: the server's own message shows, no
    // token is kept and the button is enabled.
    void refusedLoginShowsTheServerText() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        f.backend.on("POST", "/api/login", Reply::error(401, "账号或密码错误"));
        QVERIFY(f.start());
        f.tickBoth();
        f.type("alice", "wrong");
        f.clickLogin();
        QTRY_COMPARE(f.notice(), QStringLiteral("账号或密码错误"));
        // Nothing waits from here on, so the attempt must already be over when its notice becomes
        // visible.
        QVERIFY(!f.state()._loggingIn);
        QVERIFY(!f.state()._token);
        QVERIFY(f.find<QPushButton>("loginButton")->isEnabled());
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
    }

    void controlsWaitWhileLoggingIn() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        // The 800 ms delay holds the attempt open long enough to look at the controls while it
        // runs.
        f.backend.on("POST", "/api/login",
                     Reply::json(QJsonObject{{"token", "tok-1"}, {"user", customer()}}).after(800));
        QVERIFY(f.start());
        f.tickBoth();
        f.clickLogin();
        auto* login = f.find<QPushButton>("loginButton");
        QTRY_COMPARE(login->text(), QStringLiteral("正在登录…"));
        QVERIFY(!login->isEnabled());
        for (const char* name : {"customerTypeButton", "providerTypeButton", "guestButton"})
            QVERIFY2(!f.find<QPushButton>(name)->isEnabled(), name);
        QVERIFY(!f.find<QCheckBox>("login-terms")->isEnabled());
        // The username field stays enabled, unlike the type buttons, the guest button and the
        // terms box.
        QVERIFY(f.find<QLineEdit>("usernameEdit")->isEnabled());
        // A second press while the first runs sends nothing more.
        f.state()._start(f.state()._attemptLogin());
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QCOMPARE(f.backend.countOf("/api/login"), 1);
    }

    // The login page stays until the session's lists have loaded: the frame then opens on the
    // home page, and showing it earlier let a destination chosen meanwhile be taken away.
    void theFrameWaitsForTheSessionLists() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        // Set after serveAccount() so that it replaces any reply registered there. The delay
        // separates receiving the token from finishing the lists.
        f.backend.on("GET", "/api/conversations", Reply::json(QJsonArray{}).after(1500));
        QVERIFY(f.start());
        f.tickBoth();
        f.clickLogin();
        // Once this request has arrived the token is already set, yet its reply is still 1.5
        // seconds away. The checks below look at the page inside that gap.
        QTRY_COMPARE(f.backend.countOf("/api/conversations"), 1);
        QVERIFY(f.state()._token.has_value());
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QCOMPARE(f.find<QPushButton>("loginButton")->text(), QStringLiteral("正在登录…"));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QCOMPARE(f.state()._navIndex, 0);
        QVERIFY(!f.state()._loggingIn);
    }

    void aSecondPressWhileTheServerIsCheckedSendsNothing() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        QVERIFY(f.start());
        // The check of the server that starts every attempt takes a while, so the second
        // press comes while the first attempt still waits for it.
        f.backend.on("GET", "/api/health",
                     Reply::json(QJsonObject{{"ok", true}, {"schema_version", 16}}).after(1500));
        f.tickBoth();
        f.type("alice", "secret-password");
        f.clickLogin();
        // Return in the password field is the second press; it starts an attempt without going
        // through the button.
        QTest::keyClick(f.find<QLineEdit>("passwordEdit"), Qt::Key_Return);
        // Each health reply takes 1.5 seconds, so this allows more time than the 5 seconds
        // QTRY_COMPARE gives by default.
        QTRY_COMPARE_WITH_TIMEOUT(f.current(), QStringLiteral("pageFrame"), 10000);
        QTRY_VERIFY(!f.state()._loggingIn);
        // Both checks have been answered by now; the second attempt ended at its own.
        QTRY_VERIFY(f.backend.countOf("/api/content") >= 1);
        // Leaves time for a late second login request, which would raise the count to 2.
        QTest::qWait(300);
        QCOMPARE(f.backend.countOf("/api/login"), 1);
        QCOMPARE(f.state()._token, std::optional<QString>("tok-1"));
    }

    // Markup in server text must appear as literal characters, both in the login notice and in the
    // document dialog's title.
    void serverTextsShowAsWritten() {
        LoginPageFixture f;
        serveAccount(f.backend, "tok-1");
        QJsonObject legal = legalDocuments();
        QJsonArray documents = legal.value("documents").toArray();
        QJsonObject privacy = documents.at(2).toObject();
        privacy.insert("title", "<b>隐私政策</b>");
        // Qt's JSON values are copies, so the changed document goes back into the array, and the
        // array back into the object, before it is served.
        documents.replace(2, privacy);
        legal.insert("documents", documents);
        f.backend.on("GET", "/api/legal/documents", Reply::json(legal));
        f.backend.on("POST", "/api/login", Reply::error(401, "<i>账号或密码错误</i>"));
        QVERIFY(f.start());
        f.tickBoth();
        f.type("alice", "wrong");
        f.clickLogin();
        QTRY_COMPARE(f.notice(), QStringLiteral("<i>账号或密码错误</i>"));
        // The text alone would also match in a label that renders markup, so the format is checked
        // as well.
        QCOMPARE(f.find<QLabel>("loginNotice")->textFormat(), Qt::PlainText);

        f.state()._start(f.state()._readLegalDocument("privacy"));
        QDialog* dialog = nullptr;
        // The assignment is repeated on each retry, so dialog is set by the time the condition
        // holds and can be used below.
        QTRY_VERIFY((dialog = visibleDialog("legalDocumentDialog")));
        auto* title = dialog->findChild<QLabel*>("legalDocumentTitle");
        QCOMPARE(title->text(), QStringLiteral("<b>隐私政策</b>"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
        clickIn(dialog, "legalDocumentCloseButton");
        QTRY_VERIFY(!visibleDialog("legalDocumentDialog"));
    }

    void passwordVisibilityToggles() {
        LoginPageFixture f;
        QVERIFY(f.start());
        auto* field = f.find<QLineEdit>("passwordEdit");
        auto* eye = f.find<QToolButton>("passwordVisibilityButton");
        QVERIFY(eye);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->toolTip(), QStringLiteral("显示密码"));
        QVERIFY(click(eye));
        // Only the echo mode is waited for; the tooltip and accessible name have to change
        // together with it.
        QTRY_COMPARE(field->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("隐藏密码"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("隐藏密码"));
        QVERIFY(click(eye));
        QTRY_COMPARE(field->echoMode(), QLineEdit::Password);
    }

    // The customer type is the starting choice. Picking the other type unticks it and rewords the
    // registration button, while the password recovery button keeps its text.
    void accountTypeChangesOnlyTheRegistrationLabel() {
        LoginPageFixture f;
        QVERIFY(f.start());
        auto* reg = f.find<QPushButton>("registerButton");
        QCOMPARE(reg->text(), QStringLiteral("注册账号"));
        QVERIFY(f.find<QPushButton>("customerTypeButton")->isChecked());
        QVERIFY(click(f.find<QPushButton>("providerTypeButton")));
        QTRY_COMPARE(reg->text(), QStringLiteral("机构入驻"));
        QCOMPARE(f.state()._accountType, QStringLiteral("provider"));
        QVERIFY(f.find<QPushButton>("providerTypeButton")->isChecked());
        QVERIFY(!f.find<QPushButton>("customerTypeButton")->isChecked());
        QCOMPARE(f.find<QPushButton>("forgotPasswordButton")->text(), QStringLiteral("找回密码"));
    }

    void guestBrowsesWithoutAnAccount() {
        LoginPageFixture f;
        QVERIFY(f.start());
        // Drops the requests made while booting, so the counts below come from guest browsing
        // alone.
        f.backend.clearRequests();
        // Any start other than 0 would do; it shows that entering as a guest also returns to index
        // 0.
        f.state()._navIndex = 2;
        QVERIFY(click(f.find<QPushButton>("guestButton")));
        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QVERIFY(f.state()._guestBrowsing);
        QCOMPARE(f.state()._navIndex, 0);
        QTRY_VERIFY(f.backend.countOf("/api/content") >= 1);
        QTRY_VERIFY(f.backend.countOf("/api/services") >= 1);
        QCOMPARE(f.backend.countOf("/api/login"), 0);
    }
};

// The page is made of widgets, so the test needs the full application object this macro creates.
// The moc file is included because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LoginTest)
#include "login_test.moc"
