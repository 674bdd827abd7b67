// The account dialogs of "我的设置" against the test backend: the password change, devices,
// blocks, personal-data requests, reports with appeals, and deactivation.
#include "../trade/trade_test_support.h"
#include "profile_fixture.h"
#include "trade/order_card.h"
#include "trade/order_panel.h"
#include "trade/transactions_view.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

// Drives the account rows of the settings page through their dialogs and checks both what the user
// sees and what the backend receives. Each test builds its own fixture and scripts the replies
// before opening the settings, so the first request already finds them. It then opens a dialog
// from its row, types and presses as a user would, and reads the message bar, the visible dialogs
// and the recorded requests. Where a list has to change after an action, the reply handlers share
// a local variable, so a later read shows the effect of an earlier removal.
class AccountDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void passwordRuleIsCheckedBeforeSending_data() {
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        // One short of the required 12 with both entries equal, so length alone must refuse it.
        QTest::newRow("11 characters") << "abcdefghijk"
                                       << "abcdefghijk";
        // Twelve characters are long enough; only the blank at the end of the confirmation
        // differs. A comparison that trimmed its input would let this through.
        QTest::newRow("trailing space differs") << "abcdefghijkl"
                                                << "abcdefghijkl ";
        // Eleven UTF-16 units even though a user might count differently.
        QTest::newRow("11 units") << QString(11, QChar(0x5BC6)) << QString(11, QChar(0x5BC6));
    }
    void passwordRuleIsCheckedBeforeSending() {
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        ProfileFixture f;
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("changePasswordRow", "changePasswordDialog");
        QVERIFY(dialog);
        typeInto(dialog, "currentPasswordEdit", "old-password");
        typeInto(dialog, "newPasswordEdit", fresh);
        typeInto(dialog, "confirmPasswordEdit", confirmation);
        clickIn(dialog, "updatePasswordButton");
        QTRY_COMPARE(f.bar(), QStringLiteral("新密码至少 12 位且两次输入一致"));
        QVERIFY(dialog->isVisible());
        // Counted after the message has appeared, when the press has been dealt with: the rule is
        // applied locally and no request goes out.
        QCOMPARE(f.backend.countOf("/api/change-password"), 0);
        clickIn(dialog, "cancelButton");
        QTRY_VERIFY(!visibleDialog("changePasswordDialog"));
    }

    void passwordChangeSendsTheTextsAsTyped() {
        ProfileFixture f;
        int calls = 0;
        // The handler counts its calls, so the first press is refused with 403 and the second
        // succeeds within one open dialog.
        f.backend.on("POST", "/api/change-password", [&calls](const RecordedRequest&) {
            return ++calls == 1 ? Reply::error(403, "当前密码不正确。")
                                : Reply::json(QJsonObject{{"ok", true}});
        });
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("changePasswordRow", "changePasswordDialog");
        QVERIFY(dialog);
        // Blanks at both ends are part of a password. The body check below fails if they are
        // trimmed on the way.
        typeInto(dialog, "currentPasswordEdit", " old password ");
        // Exactly at the limit: 12 UTF-16 units, though 36 bytes in UTF-8. Together with the row
        // of 11 units above, it pins the count to characters and not bytes.
        typeInto(dialog, "newPasswordEdit", QString(12, QChar(0x5BC6)));
        typeInto(dialog, "confirmPasswordEdit", QString(12, QChar(0x5BC6)));
        clickIn(dialog, "updatePasswordButton");
        QTRY_COMPARE(f.bar(), QStringLiteral("当前密码不正确。"));
        QVERIFY(dialog->isVisible());
        // A refusal leaves the fields filled, which the second press below relies on: it sends
        // again without retyping.
        QCOMPARE(dialog->findChild<QLineEdit*>("newPasswordEdit")->text(),
                 QString(12, QChar(0x5BC6)));
        // value(0) yields an empty record when nothing was sent, so the comparisons fail cleanly
        // instead of reading past the end.
        const QJsonObject body = f.backend.requestsTo("/api/change-password").value(0).json();
        QCOMPARE(body.value("current_password").toString(), QStringLiteral(" old password "));
        QCOMPARE(body.value("new_password").toString(), QString(12, QChar(0x5BC6)));

        clickIn(dialog, "updatePasswordButton");
        QTRY_COMPARE(f.bar(), QStringLiteral("密码已更新"));
        QTRY_VERIFY(!visibleDialog("changePasswordDialog"));
        // Changing the password keeps the present session: the token is still the one from the
        // start.
        QCOMPARE(f.state()._token, std::optional<QString>("tok-1"));
    }

    void sessionsShowTheCurrentDeviceWithoutRevokeAndReopenAfterOne() {
        ProfileFixture f;
        // One id is a number and the other a string with a slash, so both JSON kinds and the
        // escaping of the path are covered.
        QJsonArray sessions{QJsonObject{{"id", 11},
                                        {"device_name", "windows"},
                                        {"current", true},
                                        {"expires_at", "2026-01-30T10:00:00+08:00"}},
                            QJsonObject{{"id", "s/12"},
                                        {"device_name", "<b>平板</b>"},
                                        {"current", false},
                                        {"expires_at", "2026-01-20T10:00:00+08:00"}}};
        // The handler reads `sessions` at each request, not once at registration, so removals made
        // by the DELETE handler show in the next answer.
        f.backend.on("GET", "/api/sessions",
                     [&sessions](const RecordedRequest&) { return Reply::json(sessions); });
        // The slash of "s/12" has to arrive as %2F. Sent bare, it would add a path segment and
        // miss this handler.
        f.backend.on("DELETE", "/api/sessions/s%2F12", [&sessions](const RecordedRequest&) {
            sessions.removeAt(1);
            return Reply::json(QJsonObject{{"ok", true}});
        });
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("sessionsRow", "sessionsDialog");
        QVERIFY(dialog);
        // The tags in the device name come through as they are, neither stripped nor escaped, and
        // only the current session gets the suffix.
        QCOMPARE(rowTitles(dialog), (QStringList{"windows · 当前设备", "<b>平板</b>"}));
        QCOMPARE(rowSubtitles(dialog), (QStringList{"到期：2026年1月30日", "到期：2026年1月20日"}));
        const QList<QFrame*> rows = dialog->findChildren<QFrame*>("accountListRow");
        // The session in use offers no revoke button, so users cannot cut themselves off from
        // here.
        QVERIFY(!rows[0]->findChild<QToolButton*>("revokeSessionButton"));
        auto* revoke = rows[1]->findChild<QToolButton*>("revokeSessionButton");
        QVERIFY(revoke);
        QCOMPARE(revoke->toolTip(), QStringLiteral("撤销"));
        QVERIFY(click(revoke));
        // Two reads of the list: one when the dialog opened and one after the removal. The DELETE
        // goes to a path of its own.
        QTRY_COMPARE(f.backend.countOf("/api/sessions"), 2);
        // The dialog is looked up again on every try, because the list comes back in a reopened
        // dialog and the old pointer must not be used any more.
        QTRY_VERIFY((dialog = visibleDialog("sessionsDialog")) && rowTitles(dialog).size() == 1);
        QCOMPARE(f.backend.requestsTo("/api/sessions/s%2F12").value(0).method,
                 QByteArray("DELETE"));

        // An empty list shows no rows, only "关闭".
        sessions = QJsonArray();
        // The list is read when the dialog opens, so it has to be closed and opened again to show
        // the emptied one.
        clickIn(dialog, "closeButton");
        QTRY_VERIFY(!visibleDialog("sessionsDialog"));
        dialog = f.openDialog("sessionsRow", "sessionsDialog");
        QVERIFY(dialog);
        QVERIFY(rowTitles(dialog).isEmpty());
        // Unlike blocks and reports, an empty session list has no explaining line.
        QVERIFY(!dialog->findChild<QLabel*>("emptyLine"));
    }

    void aFailedListOpensNoDialog() {
        ProfileFixture f;
        f.backend.on("GET", "/api/blocks", Reply::error(500, "屏蔽名单暂不可用"));
        QVERIFY(f.openSettings());
        // The row is clicked directly instead of through openDialog(), since no dialog is meant to
        // appear.
        QVERIFY(click(f.visible<QAbstractButton>("blocksRow")));
        QTRY_COMPARE(f.bar(), QStringLiteral("屏蔽名单暂不可用"));
        // An absence cannot be polled for, so a late dialog gets a moment to show up before the
        // check.
        QTest::qWait(100);
        QVERIFY(!visibleDialog("blocksDialog"));
    }

    // A list answer that is no list is a format error, never an empty list.
    void anAnswerThatIsNoListOpensNoDialog_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("answer");
        QTest::addColumn<QString>("dialog");
        // The right shape for privacy requests but wrong for sessions and reports, which expect a
        // bare array. The list inside must not be picked out quietly.
        const QJsonValue object = QJsonObject{{"items", QJsonArray{}}};
        // Has the expected key, but its value is an object, so testing for the key alone is not
        // enough.
        const QJsonValue itemsNoList = QJsonObject{{"items", QJsonObject{}}};
        QTest::newRow("sessions") << "sessionsRow"
                                  << "/api/sessions" << object << "sessionsDialog";
        QTest::newRow("blocks") << "blocksRow"
                                << "/api/blocks" << QJsonValue("x") << "blocksDialog";
        QTest::newRow("privacy requests")
            << "privacyRequestsRow"
            << "/api/me/privacy-requests" << itemsNoList << "privacyRequestsDialog";
        // The opposite case: a bare array is what the other lists accept, while this one requires
        // an object with "items".
        QTest::newRow("privacy requests, bare list")
            << "privacyRequestsRow"
            << "/api/me/privacy-requests" << QJsonValue(QJsonArray{}) << "privacyRequestsDialog";
        QTest::newRow("reports") << "reportsRow"
                                 << "/api/reports" << object << "reportsDialog";
    }
    void anAnswerThatIsNoListOpensNoDialog() {
        QFETCH(QString, row);
        QFETCH(QString, path);
        QFETCH(QJsonValue, answer);
        QFETCH(QString, dialog);
        ProfileFixture f;
        f.backend.on("GET", path.toUtf8(), Reply::json(answer));
        QVERIFY(f.openSettings());
        QVERIFY(click(f.visible<QAbstractButton>(row)));
        QTRY_COMPARE(f.bar(), QStringLiteral("服务端返回的数据格式不正确。"));
        // A malformed answer is reported after a single request; it is not asked for again.
        QCOMPARE(f.backend.countOf(path), 1);
        QVERIFY(!visibleDialog(dialog));
    }

    // Each press of "撤销" or "解除屏蔽" sends one request: the dialog is busy until it answers.
    void aDoublePressRemovesOnce_data() {
        // Both removals follow the same course, so each row names the list path, the entry served,
        // its button and the path the removal must use.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("listPath");
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("removePath");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("revoke a device")
            << "sessionsRow"
            << "/api/sessions"
            << QJsonObject{{"id", 12}, {"device_name", "平板"}, {"current", false}}
            << "revokeSessionButton"
            << "/api/sessions/12"
            << "sessionsDialog";
        QTest::newRow("release a block")
            << "blocksRow"
            << "/api/blocks" << QJsonObject{{"blocked_user_id", 42}, {"display_name", "骚扰机构"}}
            << "releaseBlockButton"
            << "/api/blocks/42"
            << "blocksDialog";
    }
    void aDoublePressRemovesOnce() {
        QFETCH(QString, row);
        QFETCH(QString, listPath);
        QFETCH(QJsonObject, entry);
        QFETCH(QString, button);
        QFETCH(QString, removePath);
        QFETCH(QString, dialog);
        ProfileFixture f;
        // This answer is fixed and still holds the entry after the DELETE. The test therefore
        // counts requests and does not look at the rows.
        f.backend.on("GET", listPath.toUtf8(), Reply::json(QJsonArray{entry}));
        // The delayed answer keeps the removal pending while the second press and the Escape below
        // arrive.
        f.backend.on("DELETE", removePath.toUtf8(),
                     Reply::json(QJsonObject{{"ok", true}}).after(400));
        QVERIFY(f.openSettings());
        QDialog* shown = f.openDialog(row, dialog);
        QVERIFY(shown);
        auto* remove = shown->findChild<QToolButton*>(button);
        QVERIFY(click(remove));
        // Checked without polling: the button must be disabled by the time the click returns, or a
        // quick second press could slip in.
        QVERIFY(!remove->isEnabled());
        QVERIFY(!shown->findChild<QAbstractButton*>("closeButton")->isEnabled());
        // Sent straight to the disabled button, which ignores it.
        QTest::mouseClick(remove, Qt::LeftButton);
        // Escape normally rejects a QDialog; while the removal runs it must not close this one.
        QTest::keyClick(shown, Qt::Key_Escape);
        // The dialog waits for the answer, then comes back with the list read again.
        QTRY_COMPARE(f.backend.countOf(listPath), 2);
        // Counted only after the list has been read again, so a second DELETE sent before then
        // would show here.
        QCOMPARE(f.backend.countOf(removePath), 1);
        QTRY_VERIFY(visibleDialog(dialog));
    }

    void releasingTheLastBlockReopensAnEmptyList() {
        ProfileFixture f;
        QJsonArray blocks{QJsonObject{
            {"blocked_user_id", 42}, {"display_name", "骚扰机构"}, {"username", "spam_vendor"}}};
        f.backend.on("GET", "/api/blocks",
                     [&blocks](const RecordedRequest&) { return Reply::json(blocks); });
        // Empties the shared list, so the read that follows finds no blocks at all.
        f.backend.on("DELETE", "/api/blocks/42", [&blocks](const RecordedRequest&) {
            blocks = QJsonArray();
            return Reply::json(QJsonObject{{"ok", true}});
        });
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("blocksRow", "blocksDialog");
        QVERIFY(dialog);
        QCOMPARE(rowTitles(dialog), QStringList{"骚扰机构"});
        QCOMPARE(rowSubtitles(dialog), QStringList{"spam_vendor"});
        auto* release = dialog->findChild<QToolButton*>("releaseBlockButton");
        QCOMPARE(release->toolTip(), QStringLiteral("解除屏蔽"));
        QVERIFY(click(release));
        // The rows and the empty line are tested in one condition, so the old dialog, which still
        // has its row, cannot satisfy it. It also guarantees that the label read next exists.
        QTRY_VERIFY((dialog = visibleDialog("blocksDialog")) && rowTitles(dialog).isEmpty() &&
                    dialog->findChild<QLabel*>("emptyLine"));
        QCOMPARE(dialog->findChild<QLabel*>("emptyLine")->text(), QStringLiteral("没有屏蔽用户。"));
    }

    void privacyRequestsShowTheNoticeAndFileWithANote() {
        ProfileFixture f;
        // The first entry uses a known type and status. The second has a type and a status without
        // a label, to exercise the fallbacks.
        f.backend.on(
            "GET", "/api/me/privacy-requests",
            Reply::json(QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 3},
                                                                     {"request_type", "closure"},
                                                                     {"status", "in_review"},
                                                                     {"details", "已核对身份"}},
                                                         QJsonObject{{"id", 4},
                                                                     {"request_type", "export"},
                                                                     {"status", "paused"},
                                                                     {"details", ""}}}}}));
        f.backend.on("POST", "/api/me/privacy-requests", Reply::json(QJsonObject{{"id", 5}}, 201));
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("privacyRequestsRow", "privacyRequestsDialog");
        QVERIFY(dialog);
        const QString notice = dialog->findChild<QLabel*>("operatorNotice")->text();
        // The contact lines this build was configured with, and none that it was not.
        QStringList expected{QStringLiteral("运营主体：Pellarin")};
        // The contact details are build-time constants. A blank one must leave out its whole line,
        // not show a label with nothing after it.
        if (!QStringLiteral(YVN_OPERATOR_EMAIL).isEmpty())
            expected << QStringLiteral("联系邮箱：" YVN_OPERATOR_EMAIL);
        if (!QStringLiteral(YVN_OPERATOR_PHONE).isEmpty())
            expected << QStringLiteral("电话：" YVN_OPERATOR_PHONE);
        expected << QStringLiteral("申请由人工受理，不代表已完成删除或注销。");
        QCOMPARE(notice.split('\n'), expected);
        // An unknown type is shown as the raw word "export", while an unknown status becomes a
        // general label.
        QCOMPARE(rowTitles(dialog), (QStringList{"#3 · 注销 · 处理中", "#4 · export · 未知状态"}));
        QStringList buttons;
        for (auto* button :
             dialog->findChild<QWidget*>("privacyRequestButtons")->findChildren<QPushButton*>())
            buttons << button->text();
        // findChildren() returns siblings in the order they were added, so this fixes the order of
        // the buttons as well as their texts.
        QCOMPARE(buttons, (QStringList{"查阅 / 复制", "更正资料", "删除申请", "注销申请"}));

        // Cancelling the note sends nothing.
        clickIn(dialog, "privacyRequest_erasure");
        // The list dialog closes before the note dialog is awaited; the two are not stacked.
        QTRY_VERIFY(!visibleDialog("privacyRequestsDialog"));
        QDialog* note = nullptr;
        QTRY_VERIFY((note = visibleDialog("controlNoteDialog")));
        clickIn(note, "controlNoteCancel");
        QTRY_VERIFY(!visibleDialog("controlNoteDialog"));
        QTest::qWait(100);
        // The single request is the GET that opened the list. A filed request would go to the same
        // path and make it two.
        QCOMPARE(f.backend.countOf("/api/me/privacy-requests"), 1);

        dialog = f.openDialog("privacyRequestsRow", "privacyRequestsDialog");
        QVERIFY(dialog);
        clickIn(dialog, "privacyRequest_erasure");
        submitNote(QStringLiteral("删除申请"), QStringLiteral("请删除我的聊天记录"));
        QTRY_COMPARE(f.bar(), QStringLiteral("已提交人工受理，可在这里查看答复。"));
        // GET and POST share this path, so the filed request is picked out by its method. If there
        // was none, `filed` stays empty and the comparison fails.
        RecordedRequest filed;
        for (const RecordedRequest& r : f.backend.requestsTo("/api/me/privacy-requests"))
            if (r.method == "POST")
                filed = r;
        QCOMPARE(filed.json(),
                 (QJsonObject{{"request_type", "erasure"}, {"note", "请删除我的聊天记录"}}));
        // Filing ends with a message and does not bring the list back, unlike revoking a device or
        // releasing a block.
        QVERIFY(!visibleDialog("privacyRequestsDialog"));
    }

    void appealIsOfferedOnlyOnAClosedUnappealedReport() {
        ProfileFixture f;
        // The five reports cover the cases for an appeal: open, closed with a null appeal time,
        // closed and already appealed, under appeal, and a status without a label. Only the second
        // qualifies, so a null time has to count as "not appealed".
        f.backend.on(
            "GET", "/api/reports",
            Reply::json(QJsonArray{
                QJsonObject{{"id", 1},
                            {"status", "open"},
                            {"description", "广告"},
                            {"review_note", QJsonValue()}},
                QJsonObject{{"id", 2},
                            {"status", "closed"},
                            {"description", "骚扰"},
                            {"review_note", "已警告对方"},
                            {"appealed_at", QJsonValue()}},
                QJsonObject{{"id", 3},
                            {"status", "closed"},
                            {"description", "欺诈"},
                            {"review_note", "证据不足"},
                            {"appealed_at", "2026-01-02T08:00:00+08:00"}},
                QJsonObject{{"id", 4},
                            {"status", "appealed"},
                            {"description", "隐私"},
                            {"review_note", "已处理"}},
                QJsonObject{{"id", 5}, {"status", "escalated"}, {"description", "其他"}}}));
        f.backend.on("POST", "/api/reports/2/appeal", Reply::json(QJsonObject{{"ok", true}}));
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("reportsRow", "reportsDialog");
        QVERIFY(dialog);
        QCOMPARE(rowTitles(dialog), (QStringList{"#1 · 待受理", "#2 · 已答复", "#3 · 已答复",
                                                 "#4 · 申诉中", "#5 · 未知状态"}));
        // The review note is null here, and the answer line falls back to the waiting text instead
        // of staying blank.
        QCOMPARE(rowSubtitles(dialog).value(0), QStringLiteral("广告\n答复：待受理"));
        QCOMPARE(rowSubtitles(dialog).value(1), QStringLiteral("骚扰\n答复：已警告对方"));
        // The appeal's time as people read it, against the suite's clock in 2027.
        QCOMPARE(rowSubtitles(dialog).value(2),
                 QStringLiteral("欺诈\n答复：证据不足\n申诉时间：2026年1月2日"));
        QList<bool> appealable;
        for (QFrame* row : dialog->findChildren<QFrame*>("accountListRow"))
            appealable << (row->findChild<QPushButton*>("appealButton") != nullptr);
        QCOMPARE(appealable, (QList<bool>{false, true, false, false, false}));

        // Only report 2 has this button, so finding it by name is unambiguous; the request path
        // below confirms which report was meant.
        clickIn(dialog, "appealButton");
        submitNote(QStringLiteral("提交申诉依据"), QStringLiteral("对方仍在骚扰"));
        QTRY_COMPARE(f.bar(), QStringLiteral("申诉已提交，等待另一人员复核。"));
        QCOMPARE(f.backend.requestsTo("/api/reports/2/appeal").value(0).json(),
                 (QJsonObject{{"note", "对方仍在骚扰"}}));
    }

    void reportsListSaysWhenThereAreNone() {
        ProfileFixture f;
        f.backend.on("GET", "/api/reports", Reply::json(QJsonArray()));
        QVERIFY(f.openSettings());
        QDialog* dialog = f.openDialog("reportsRow", "reportsDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>("emptyLine")->text(), QStringLiteral("暂无投诉记录"));
    }

    void deactivationKeepsTheUserInOnARefusalAndSendsOncePerPress() {
        ProfileFixture f;
        int calls = 0;
        // The first call is refused, and late, which leaves time to press again while it runs. The
        // second call succeeds.
        f.backend.on("POST", "/api/me/deactivate", [&calls](const RecordedRequest&) {
            return ++calls == 1 ? Reply::error(403, "密码不正确，账号未停用。").after(300)
                                : Reply::json(QJsonObject{{"ok", true}});
        });
        QVERIFY(f.openSettings());

        // Closing the dialog sends nothing.
        QDialog* dialog = f.openDialog("deactivateRow", "deactivateDialog");
        QVERIFY(dialog);
        clickIn(dialog, "cancelButton");
        QTRY_VERIFY(!visibleDialog("deactivateDialog"));
        QCOMPARE(f.backend.countOf("/api/me/deactivate"), 0);

        dialog = f.openDialog("deactivateRow", "deactivateDialog");
        QVERIFY(dialog);
        auto* confirm = dialog->findChild<QPushButton*>("deactivateConfirmButton");
        QCOMPARE(confirm->text(), QStringLiteral("停用并退出"));
        // An empty password is sent as well; a second press while it runs sends nothing.
        QVERIFY(click(confirm));
        QTRY_VERIFY(!confirm->isEnabled());
        // Return in the password field is a second way to submit besides the button, so it has to
        // be blocked during the request too.
        QTest::keyClick(dialog->findChild<QLineEdit*>("deactivatePasswordEdit"), Qt::Key_Return);
        QTRY_COMPARE(f.bar(), QStringLiteral("密码不正确，账号未停用。"));
        QCOMPARE(f.backend.countOf("/api/me/deactivate"), 1);
        // The empty password goes out unchanged: judging it is left to the server, with no local
        // rule as for a new password.
        QCOMPARE(f.backend.requestsTo("/api/me/deactivate").value(0).json(),
                 (QJsonObject{{"password", ""}}));
        // A refusal must not sign the user out; the token stays and the dialog remains open for
        // another try.
        QVERIFY(f.state()._token);
        QVERIFY(dialog->isVisible());

        typeInto(dialog, "deactivatePasswordEdit", "my password");
        clickIn(dialog, "deactivateConfirmButton");
        QTRY_VERIFY(!f.state()._token);
        // After a successful deactivation the client also signs out on the server, once.
        QTRY_COMPARE(f.backend.countOf("/api/logout"), 1);
        // Index 1 is the second attempt; index 0 was the refused one with the empty password.
        QCOMPARE(f.backend.requestsTo("/api/me/deactivate").value(1).json(),
                 (QJsonObject{{"password", "my password"}}));
    }

    void demoCardOnlyForDemoAccounts() {
        // A new fixture for each pass, so the page loads the account with the flag already set and
        // nothing is left from the other case.
        for (const bool demo : {false, true}) {
            ProfileFixture f;
            QJsonObject user = customer();
            user.insert("is_demo", demo);
            serveAccount(f.backend, "tok-1", user);
            QVERIFY(f.openSettings());
            QVERIFY(click(f.visible<QAbstractButton>("moduleMenuEntry_0")));
            QTRY_VERIFY(f.visible("transactionsModule"));
            // Covers both directions: the card has to be absent for ordinary accounts and present
            // for demo ones.
            QCOMPARE(f.visible("demoInstitutionCard") != nullptr, demo);
            if (!demo)
                continue;
            // The card opens the conversation with the demonstration institution.
            QVERIFY(click(f.visible<QAbstractButton>("demoInstitutionRow")));
            // Gives the peer named in the first POST, or a null value while there is none, so the
            // check below keeps trying. Other methods on this path are skipped.
            const auto opened = [&f] {
                for (const RecordedRequest& r : f.backend.requestsTo("/api/conversations"))
                    if (r.method == "POST")
                        return r.json().value("peer_username");
                return QJsonValue();
            };
            QTRY_COMPARE(opened(), QJsonValue("vendor_demo"));
        }
    }

    // Scrolled to the end of "我的交易", the last order is wholly in view and the demo card
    // stays clear of it, in a narrow window at 150 % text too.
    void demoCardNeverCoversTheLastOrder() {
        QFont larger = QApplication::font();
        // Copied before the size is changed below, since the font applies to the whole application
        // and has to be put back.
        const QFont restore = larger;
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        QApplication::setFont(larger);
        // Runs on every way out, including the early return of a failed check; otherwise later
        // tests would run with enlarged text. Being declared before the fixture, it restores the
        // font after the fixture is destroyed.
        const auto back = qScopeGuard([restore] { QApplication::setFont(restore); });
        ProfileFixture f;
        QJsonObject user = customer();
        user.insert("is_demo", true);
        serveAccount(f.backend, "tok-1", user);
        QList<QJsonObject> orders;
        // Odd ids are pending and even ones processing, so the list mixes cards of two states and
        // the last one, 6, is processing.
        for (int id = 1; id <= 6; ++id)
            orders.append(orderRecord(id, id % 2 ? "pending" : "processing"));
        f.backend.on("GET", "/api/orders", Reply::json(orderPage(orders, 6)));
        QVERIFY(f.openSettings());
        f.page->resize(600, 900);
        QVERIFY(click(f.visible<QAbstractButton>("moduleMenuEntry_0")));
        // The module is built when its entry is clicked: look for it once it is there.
        TransactionsView* list = nullptr;
        QTRY_VERIFY((list = f.visible<TransactionsView>("transactionsView")));
        // All six cards must be there before the last is taken, or an earlier card could be
        // measured in its place.
        QTRY_COMPARE(list->orderPanel()->cards().size(), 6);
        QWidget* card = f.visible("demoInstitutionCard");
        QVERIFY(card);
        OrderCard* last = list->orderPanel()->cards().last();
        QScrollBar* bar = list->verticalScrollBar();
        // The order card and the demo card may sit under different parents, so both are mapped to
        // window coordinates before comparing. A widget whose corner maps to (20, 700) with size
        // 560 by 120 covers x 20 to 579 and y 700 to 819.
        const auto inWindow = [](QWidget* w) {
            return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        };
        // The list must really overflow. With nothing to scroll, the checks below would pass
        // without testing the end position.
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolled once the page has settled; layout requests are posted events.
        for (int i = 0; i < 6; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Set only after the layout has settled: a range that grew afterwards would leave the bar
        // short of the end.
        bar->setValue(bar->maximum());
        QTRY_COMPARE(bar->value(), bar->maximum());
        const QRect viewport = inWindow(list->viewport());
        QVERIFY2(!inWindow(last).intersects(inWindow(card)), "the demo card covers an order");
        // Not being covered is not enough: the last order could be clear of the card and still be
        // cut off by the edge of the viewport.
        QVERIFY2(viewport.contains(inWindow(last)), "the last order is not wholly in view");
    }

    void userCardShowsTheAccountAndAnEmptyNameWhenMissing() {
        ProfileFixture f;
        QJsonObject user = customer();
        // The field is taken out entirely, not set to an empty string, so the page has to cope
        // with a missing key.
        user.remove("display_name");
        serveAccount(f.backend, "tok-1", user);
        QVERIFY(f.openSettings());
        // The name stays empty; the username is not put in its place and appears only in the line
        // below.
        QCOMPARE(f.visible<QLabel>("accountName")->text(), QString());
        QCOMPARE(f.visible<QLabel>("accountLine")->text(), QStringLiteral("@alice"));
        QVERIFY(click(f.visible<QAbstractButton>("settingsLogoutButton")));
        QTRY_VERIFY(!f.state()._token);
    }
};

// The tests show real widgets and set the application font, so they need the QApplication this
// macro creates when Qt Widgets is linked; the guiless variant would not do.
QTEST_MAIN(AccountDialogsTest)
#include "account_dialogs_test.moc"
