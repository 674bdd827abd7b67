// Registration and password recovery from the login page's links, against the test backend.
#include "account/account_access_rules.h"
#include "gui_driver.h"
#include "login_page_fixture.h"

#include <QComboBox>
#include <QJsonArray>

using namespace yvn;
using namespace yvn::test;

namespace {

// Builds on serveAccount, then adds the routes of the access dialog. An undefined kinds value
// leaves identity_kinds out of the answer altogether, which is different from sending an empty
// list.
void serveAccess(TestBackend& backend, const QJsonValue& kinds = QJsonArray{"email"}) {
    serveAccount(backend, "tok-new");
    backend.on("GET", "/api/privacy/status",
               Reply::json(QJsonObject{{"configured", true}, {"version", "2025.1"}}));
    QJsonObject verification{{"configured", true}};
    if (!kinds.isUndefined())
        verification.insert("identity_kinds", kinds);
    backend.on("GET", "/api/verification/status", Reply::json(verification));
    backend.on("POST", "/api/verification/request", Reply::json(QJsonObject{{"ok", true}}));
    backend.on("POST", "/api/password-reset", Reply::json(QJsonObject{{"ok", true}}));
    // The 200 ms delay keeps the registration pending long enough for a test to see the busy
    // submit button before the answer arrives.
    backend.on(
        "POST", "/api/register",
        Reply::json(QJsonObject{{"token", "tok-new"}, {"user", customer()}}, 201).after(200));
}

QDialog* openAccess(LoginPageFixture& f, const char* link) {
    if (!click(f.find<QPushButton>(link)))
        return nullptr;
    // The result of the wait is dropped because the pointer already tells it: after 5 seconds
    // without a visible dialog it is still null, and callers must check that before using it.
    QDialog* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (dialog = visibleDialog("accountAccessDialog")) != nullptr; }, 5000);
    return dialog;
}

// Selecting the old text first makes the typed text replace it, so a field can be filled twice in
// one test. Real key events are used, so the edit's own input handling runs as it would for a
// user.
void fill(QDialog* dialog, const QString& name, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void tickBoxes(QDialog* dialog) {
    for (const char* name : {"registration-terms", "registration-privacy"}) {
        auto* box = dialog->findChild<QCheckBox*>(name);
        // A check box reacts only on its indicator and text, so the middle of a widely stretched
        // one could miss. The point 4 pixels from the left edge, at half height, lands on the
        // indicator.
        QVERIFY(click(box, QPoint(4, box->height() / 2)));
        QTRY_VERIFY(box->isChecked());
    }
}

// A hidden label counts as no message, whatever text it still holds, so tests can compare with an
// empty string.
QString status(QDialog* dialog) {
    auto* label = dialog->findChild<QLabel*>("accessStatus");
    return label->isVisible() ? label->text() : QString();
}

} // namespace

// The two rule tests call the checking functions directly. The others build their own
// LoginPageFixture, set the backend routes before start(), and then work the dialog through its
// widgets, so no session, clock or stored credential passes from one test to the next.
class AccountAccessTest : public QObject {
    Q_OBJECT
private slots:
    // The rows sit on both sides of the limits, 3 and 64 characters. Length counts after trimming:
    // "  abc  " has 7 characters but passes as 3. A blank inside is refused, and the Chinese name
    // is long enough at 4 characters but fails for the characters themselves.
    void accountNameRule_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two characters") << "ab" << false;
        QTest::newRow("three") << "abc" << true;
        QTest::newRow("inner space") << "ab c" << false;
        QTest::newRow("trimmed") << "  abc  " << true;
        QTest::newRow("all allowed signs") << "A.b-c_9" << true;
        QTest::newRow("64") << QString(64, 'x') << true;
        QTest::newRow("65") << QString(65, 'x') << false;
        QTest::newRow("Chinese") << QStringLiteral("客户一号") << false;
    }
    void accountNameRule() {
        QFETCH(QString, account);
        QFETCH(bool, valid);
        QCOMPARE(isValidAccountName(account), valid);
    }

    // An empty problem means the password is accepted. 12 and 256 are the last lengths that pass,
    // 11 and 257 the first that fail. "short" and "other" break both rules at once, which fixes
    // the order: the mismatch is reported before the length.
    void passwordRule_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("problem");
        const QString length = QStringLiteral("密码须为12至256个字符");
        QTest::newRow("11") << QString(11, 'p') << QString(11, 'p') << length;
        QTest::newRow("12") << QString(12, 'p') << QString(12, 'p') << QString();
        QTest::newRow("256") << QString(256, 'p') << QString(256, 'p') << QString();
        QTest::newRow("257") << QString(257, 'p') << QString(257, 'p') << length;
        QTest::newRow("two different short ones")
            << "short"
            << "other" << QStringLiteral("两次密码不一致，请检查");
    }
    void passwordRule() {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, problem);
        QCOMPARE(accessPasswordProblem(password, confirmation), problem);
    }

    // Walks the code button through its refusals, one accepted request and the full 60 second
    // wait, in a single dialog because the countdown has to outlive a change of mode.
    void codeRequestChecksFirstAndCountsDownByTheClock() {
        LoginPageFixture f;
        serveAccess(f.backend);
        QVERIFY(f.start());
        QDialog* dialog = openAccess(f, "registerButton");
        QVERIFY(dialog);
        auto* code = dialog->findChild<QPushButton*>("requestCodeButton");
        QCOMPARE(code->text(), QStringLiteral("获取验证码"));

        // The account is too short and the boxes are unticked here, so this message also shows
        // that the account is checked before the privacy notice.
        fill(dialog, "accessAccountEdit", "ab");
        QVERIFY(click(code));
        QTRY_COMPARE(status(dialog), QStringLiteral("请先填写符合要求的账号名"));
        fill(dialog, "accessAccountEdit", "new_user");
        QVERIFY(click(code));
        QTRY_COMPARE(status(dialog), QStringLiteral("请先阅读并接受隐私告知"));
        // Both refusals above must come from the dialog itself; a request that reached the backend
        // would be counted here.
        QCOMPARE(f.backend.countOf("/api/verification/request"), 0);

        tickBoxes(dialog);
        // The blanks around the address are deliberate: the request below must carry it trimmed.
        fill(dialog, "identityEdit", " new@example.com ");
        QVERIFY(click(code));
        // Neutral: the same answer comes for an address that already has an account.
        QTRY_COMPARE(status(dialog), QStringLiteral("如该邮箱可注册，验证码已发送，10分钟内有效。"
                                                    "请查看收件箱或垃圾邮件。"));
        // Still shown as good news (teal), not as an error.
        QCOMPARE(dialog->findChild<QLabel*>("accessStatus")->property("role").toString(),
                 QStringLiteral("success"));
        // The whole body is compared, so an additional field fails the test just as a missing one
        // does.
        QCOMPARE(f.backend.requestsTo("/api/verification/request").value(0).json(),
                 (QJsonObject{{"identity_kind", "email"},
                              {"identity", "new@example.com"},
                              {"purpose", "register"},
                              {"username", "new_user"}}));
        QCOMPARE(code->text(), QStringLiteral("60s"));
        QVERIFY(!code->isEnabled());
        // This is the fixture's clock, so no real second passes. The label follows on a later turn
        // of the event loop, which is why the comparison retries.
        f.platform.clock->advanceSeconds(1);
        QTRY_COMPARE(code->text(), QStringLiteral("59s"));
        // The countdown survives a switch of mode.
        clickIn(dialog, "switchAccessModeButton");
        QTRY_COMPARE(dialog->findChild<QLabel*>("accessTitle")->text(), QStringLiteral("找回密码"));
        // Switching the mode clears the message of the old mode, while the countdown belongs to
        // the dialog and stays at 59.
        QCOMPARE(status(dialog), QString());
        QCOMPARE(code->text(), QStringLiteral("59s"));
        // With the second already advanced this makes 1 + 59 = 60, the moment the button must be
        // usable again.
        f.platform.clock->advanceSeconds(59);
        QTRY_COMPARE(code->text(), QStringLiteral("获取验证码"));
        QVERIFY(code->isEnabled());
    }

    // Follows a registration from the first refusal to the loaded page. The session has to come
    // from the registration's own answer, without a second trip through the login form.
    void registrationLogsInAtOnceAndLoadsTheLists() {
        LoginPageFixture f;
        serveAccess(f.backend);
        QVERIFY(f.start());
        QDialog* dialog = openAccess(f, "registerButton");
        QVERIFY(dialog);
        // serveAccess offers one identity kind by default, so there is nothing to choose and the
        // selector stays hidden.
        QVERIFY(!dialog->findChild<QComboBox*>("identityKindCombo")->isVisible());
        // The account here and the code below carry outer blanks, and the request must send both
        // trimmed.
        fill(dialog, "accessAccountEdit", " new_user ");
        fill(dialog, "displayNameEdit", "Neo");
        fill(dialog, "identityEdit", "new@example.com");
        fill(dialog, "codeEdit", " 123456 ");
        // Exactly 12 characters counting the space, so it sits on the lower limit and shows that
        // an inner space is kept in a password.
        fill(dialog, "accessPasswordEdit", "Twelve chars");
        fill(dialog, "accessConfirmEdit", "Twelve chars");
        // Submitted with the boxes still unticked on purpose: everything else is filled in, so the
        // privacy message is the one refusal left.
        clickIn(dialog, "submitAccessButton");
        QTRY_COMPARE(status(dialog), QStringLiteral("请接受隐私告知"));
        tickBoxes(dialog);
        auto* submit = dialog->findChild<QPushButton*>("submitAccessButton");
        QVERIFY(click(submit));
        QTRY_COMPARE(submit->text(), QStringLiteral("请稍候…"));
        QVERIFY(!submit->isEnabled());
        // Return in the last field would normally submit the form. While the first request is
        // pending it must do nothing, which the count of 1 below confirms.
        QTest::keyClick(dialog->findChild<QLineEdit*>("accessConfirmEdit"), Qt::Key_Return);

        QTRY_COMPARE(f.current(), QStringLiteral("pageFrame"));
        QCOMPARE(f.backend.countOf("/api/register"), 1);
        // Fields are compared one by one because the body also holds document_digests, which is
        // checked only for being an object.
        const QJsonObject body = f.backend.requestsTo("/api/register").value(0).json();
        for (const auto& [key, value] :
             QList<QPair<QString, QJsonValue>>{{"username", "new_user"},
                                               {"display_name", "Neo"},
                                               {"identity_kind", "email"},
                                               {"identity", "new@example.com"},
                                               {"verification_code", "123456"},
                                               {"password", "Twelve chars"},
                                               {"privacy_version", "2025.1"},
                                               {"privacy_accepted", true},
                                               {"device_name", "windows"},
                                               {"account_type", "customer"},
                                               {"remember_me", true},
                                               {"terms_accepted", true},
                                               {"privacy_read", true}})
            QCOMPARE(body.value(key), value);
        QVERIFY(body.value("document_digests").isObject());
        QCOMPARE(f.state()._token, std::optional<QString>("tok-new"));
        // The backend's user record says "alice", so this shows that the name field keeps the
        // typed account, trimmed, and not the one in the answer.
        QCOMPARE(f.state()._username->text(), QStringLiteral("new_user"));
        QCOMPARE(f.state()._navIndex, 0);
        // The number of content requests is not fixed by this test; one is enough to show that the
        // lists are being loaded.
        QTRY_VERIFY(f.backend.countOf("/api/content") >= 1);
        QTRY_VERIFY(!f.state()._loggingIn);
        // The token must also be in the credential store, under the same key the launcher's
        // session uses, to match the remember_me sent above.
        QCOMPARE(f.platform.credentials->entries.value(launcherKey()), QStringLiteral("tok-new"));
        // A registration passes no privacy gate: the body carried the acceptance.
        QCOMPARE(f.backend.countOf("/api/me/privacy"), 0);
    }

    // Recovery uses the same dialog with the agreement boxes and the display name hidden. It ends
    // back on the login page with a message and no session.
    void recoveryAsksNoBoxesAndEndsWithTheNotice() {
        LoginPageFixture f;
        serveAccess(f.backend);
        QVERIFY(f.start());
        QDialog* dialog = openAccess(f, "forgotPasswordButton");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("accessTitle")->text(), QStringLiteral("找回密码"));
        QVERIFY(!dialog->findChild<QWidget*>("agreementChoices")->isVisible());
        QVERIFY(!dialog->findChild<QLineEdit*>("displayNameEdit")->isVisible());
        fill(dialog, "accessAccountEdit", "alice");
        fill(dialog, "identityEdit", "alice@example.com");
        clickIn(dialog, "requestCodeButton");
        QTRY_COMPARE(status(dialog), QStringLiteral("如账号与邮箱匹配，验证码已发送，10分钟内有效。"
                                                    "请查看收件箱或垃圾邮件。"));
        // Both modes ask for codes on the same route; the purpose is what tells the backend which
        // one this is.
        QCOMPARE(f.backend.requestsTo("/api/verification/request").value(0).json().value("purpose"),
                 QJsonValue("password_reset"));
        fill(dialog, "codeEdit", "654321");
        fill(dialog, "accessPasswordEdit", "A new password");
        fill(dialog, "accessConfirmEdit", "A new password");
        clickIn(dialog, "submitAccessButton");
        // The wording stays conditional on purpose: it does not reveal whether the account and the
        // address belong together.
        QTRY_COMPARE(f.bar(), QStringLiteral("如账号与邮箱匹配，密码已更新，请重新登录。"));
        QVERIFY(!visibleDialog("accountAccessDialog"));
        const QJsonObject body = f.backend.requestsTo("/api/password-reset").value(0).json();
        // No boxes were shown, so both flags must go out as false and not be left out or taken as
        // accepted.
        QCOMPARE(body.value("terms_accepted"), QJsonValue(false));
        QCOMPARE(body.value("privacy_read"), QJsonValue(false));
        QVERIFY(body.value("document_digests").isObject());
        // The reset sends the password as new_password, where registration uses password; the next
        // check makes sure the two names are not both sent.
        QCOMPARE(body.value("new_password"), QJsonValue("A new password"));
        QVERIFY(!body.contains("password"));
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
        QVERIFY(!f.state()._token);
    }

    // The label and the kind sent must agree with what the backend offers. When it offers both
    // kinds, or does not say, the selector appears and e-mail is the starting choice.
    void theOfferedIdentityKindIsTheOneSent_data() {
        QTest::addColumn<QJsonValue>("offered");
        QTest::addColumn<bool>("selector");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sent");
        QTest::newRow("e-mail only") << QJsonValue(QJsonArray{"email"}) << false << "邮箱地址"
                                     << "email";
        QTest::newRow("phone only") << QJsonValue(QJsonArray{"phone"}) << false << "手机号"
                                    << "phone";
        QTest::newRow("both") << QJsonValue(QJsonArray{"email", "phone"}) << true << "邮箱地址"
                              << "email";
        // The undefined value makes serveAccess leave the field out, so this row stands for a
        // backend that does not report its kinds.
        QTest::newRow("not said") << QJsonValue(QJsonValue::Undefined) << true << "邮箱地址"
                                  << "email";
    }
    void theOfferedIdentityKindIsTheOneSent() {
        QFETCH(QJsonValue, offered);
        QFETCH(bool, selector);
        QFETCH(QString, label);
        QFETCH(QString, sent);
        LoginPageFixture f;
        serveAccess(f.backend, offered);
        QVERIFY(f.start());
        QDialog* dialog = openAccess(f, "forgotPasswordButton");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QComboBox*>("identityKindCombo")->isVisible(), selector);
        QCOMPARE(dialog->findChild<QLineEdit*>("identityEdit")->accessibleName(), label);
        fill(dialog, "accessAccountEdit", "alice");
        // The same digits serve all rows, so the e-mail rows also expect the request to go out for
        // a text without an @.
        fill(dialog, "identityEdit", "13800000000");
        clickIn(dialog, "requestCodeButton");
        // The request has to be recorded before its body is read; until then the list is empty and
        // value(0) would give a default request.
        QTRY_COMPARE(f.backend.countOf("/api/verification/request"), 1);
        QCOMPARE(f.backend.requestsTo("/api/verification/request")
                     .value(0)
                     .json()
                     .value("identity_kind"),
                 QJsonValue(sent));
    }

    void unavailableServiceOpensNoDialog() {
        LoginPageFixture f;
        serveAccess(f.backend);
        // Relies on a later route replacing the earlier one for the same path, so it must follow
        // serveAccess.
        f.backend.on("GET", "/api/verification/status",
                     Reply::json(QJsonObject{{"configured", false}}));
        QVERIFY(f.start());
        // Clicks directly because openAccess would spend its 5 seconds waiting for a dialog that
        // must not appear.
        QVERIFY(click(f.find<QPushButton>("registerButton")));
        QTRY_COMPARE(f.bar(), QStringLiteral("注册服务暂不可用，请稍后重试或联系平台客服。"));
        QVERIFY(!visibleDialog("accountAccessDialog"));
    }

    // Closes the dialog while the registration is on its way; the token in the late answer must
    // not log anyone in. The identity and code are left empty, and the request is still expected
    // to go out.
    void closingDuringARegistrationDropsItsAnswer() {
        LoginPageFixture f;
        serveAccess(f.backend);
        f.backend.on(
            "POST", "/api/register",
            Reply::json(QJsonObject{{"token", "tok-late"}, {"user", customer()}}).after(600));
        QVERIFY(f.start());
        QDialog* dialog = openAccess(f, "registerButton");
        QVERIFY(dialog);
        tickBoxes(dialog);
        fill(dialog, "accessAccountEdit", "late_user");
        fill(dialog, "accessPasswordEdit", "Twelve chars");
        fill(dialog, "accessConfirmEdit", "Twelve chars");
        clickIn(dialog, "submitAccessButton");
        // Escape may come only after the backend has the request, otherwise the test would cover
        // closing before sending.
        QTRY_COMPARE(f.backend.countOf("/api/register"), 1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!visibleDialog("accountAccessDialog"));
        // The answer is due 600 ms after the request, so 900 ms lets it arrive before the checks
        // for no token and no change of page.
        QTest::qWait(900);
        QVERIFY(!f.state()._token);
        QCOMPARE(f.current(), QStringLiteral("loginPage"));
    }
};

QTEST_MAIN(AccountAccessTest)
#include "account_access_test.moc"
