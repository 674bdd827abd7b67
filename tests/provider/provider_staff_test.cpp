// The owner's staff dialogs against a scripted loopback backend: the list, enable and
// disable, add and reset with the list reloaded after each, and the refusals.
#include "provider/staff_edit_dialog.h"
#include "provider/staff_list_dialog.h"
#include "provider/workbench_card.h"
#include "provider_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// The staff endpoint wraps its list in an object under `items`, whereas the services endpoint
// answers with a bare array.
QJsonObject staffList(const QJsonArray& items) {
    return QJsonObject{{"items", items}};
}

// The user name follows from the id, so id 3 gives staff3 and the row shows @staff3. `active` is a
// raw JSON value because the server sends numbers here, and tests need to pass odd ones such as 2.
QJsonObject member(int id, const QString& name, const QJsonValue& active) {
    return QJsonObject{{"id", id},
                       {"username", QStringLiteral("staff%1").arg(id)},
                       {"display_name", name},
                       {"active", active}};
}

} // namespace

// Each test enters through `_manageInstitutionStaff`, whose task lasts as long as the list dialog.
// Tests that open the list therefore close it and wait for `run->done`, so the task does not
// outlive its fixture.
class ProviderStaffTest : public QObject {
    Q_OBJECT
private slots:
    void emptyListExplainsAndAddReloadsEvenWhenCancelled() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/staff", Reply::json(staffList({})));
        auto run = start(f.state->_manageInstitutionStaff());
        StaffListDialog* list = nullptr;
        QTRY_VERIFY((list = openDialog<StaffListDialog>()));
        QVERIFY(child<QLabel>(list, "staffEmpty")->isVisible());
        QCOMPARE(child<QLabel>(list, "staffEmpty")->text(), QStringLiteral("还没有客服人员"));
        QVERIFY(child<QLabel>(list, "staffExplanation")
                    ->text()
                    .startsWith(QStringLiteral("客服仅查看被分派会话和订单")));

        QVERIFY(click(child<QPushButton>(list, "addStaffButton")));
        StaffEditDialog* edit = nullptr;
        QTRY_VERIFY((edit = openDialog<StaffEditDialog>()));
        QCOMPARE(edit->windowTitle(), QStringLiteral("新增客服"));
        QVERIFY(click(child<QPushButton>(edit, "staffCancelButton")));
        // One GET for opening the list and one after the edit dialog closed, even though it was
        // cancelled. The next check shows that neither of the two was a POST.
        QTRY_COMPARE(f.backend.countOf("/api/provider/staff"), 2);
        QCOMPARE(posted(f.backend, "/api/provider/staff").size(), 0);
        QVERIFY(click(child<QPushButton>(list, "staffCloseButton")));
        QTRY_VERIFY(run->done);
    }

    void rowsShowTheStateAndToggleIt_data() {
        // `shown` is the word for the present state and `offered` the action on the button. `path`
        // is where a press must go, so it belongs to the action and not to the state.
        QTest::addColumn<QJsonValue>("active");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("path");
        QTest::newRow("enabled") << QJsonValue(1) << QStringLiteral("启用")
                                 << QStringLiteral("停用") << "/api/provider/staff/3/disable";
        QTest::newRow("disabled") << QJsonValue(0) << QStringLiteral("停用")
                                  << QStringLiteral("启用") << "/api/provider/staff/3/enable";
        // The number 1 alone counts as enabled. A plain test for non-zero would show this member
        // as enabled and send the press to the wrong path.
        QTest::newRow("another number") << QJsonValue(2) << QStringLiteral("停用")
                                        << QStringLiteral("启用") << "/api/provider/staff/3/enable";
    }

    void rowsShowTheStateAndToggleIt() {
        QFETCH(QJsonValue, active);
        QFETCH(QString, shown);
        QFETCH(QString, offered);
        QFETCH(QString, path);
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/staff",
                     Reply::json(staffList({member(3, QStringLiteral("小林"), active)})));
        auto run = start(f.state->_manageInstitutionStaff());
        StaffListDialog* list = nullptr;
        QTRY_VERIFY((list = openDialog<StaffListDialog>()));
        WorkbenchCard* row = list->rowFor(3);
        // Checked before use, because `rowFor` may find no row for the id.
        QVERIFY(row);
        QCOMPARE(row->title(), QStringLiteral("小林"));
        QCOMPARE(row->subtitle(), QStringLiteral("@staff3 · ") + shown);
        auto* toggle = child<QToolButton>(row, "toggleStaffButton");
        QCOMPARE(toggle->toolTip(), offered);

        // The server's answer after the change is what the row shows.
        const QJsonValue flipped =
            offered == QStringLiteral("停用") ? QJsonValue(0) : QJsonValue(1);
        // Both replies are in place before the press, so the reload that follows the POST already
        // sees the changed member.
        f.backend.on("POST", path, Reply::json(QJsonObject{{"ok", true}}));
        f.backend.on("GET", "/api/provider/staff",
                     Reply::json(staffList({member(3, QStringLiteral("小林"), flipped)})));
        QVERIFY(click(toggle));
        // The word the button offered becomes the state shown. An enabled row offers 停用, the
        // server then answers 0, and the row reads 停用.
        QTRY_COMPARE(row->subtitle(), QStringLiteral("@staff3 · ") + offered);
        // The path says which member and which change, so the body is an empty object.
        QCOMPARE(posted(f.backend, path), (QList<QJsonObject>{QJsonObject{}}));
        // The reload updates the same row widget. That keeps `row` and `toggle` usable for the
        // second press below.
        QCOMPARE(list->rowFor(3), row);

        // A refused toggle leaves the list as it was.
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // The second press must ask for the opposite of the first: after disabling, `flipped` is 0
        // and the next path is the one for enabling.
        const QString back = flipped == QJsonValue(1)
                                 ? QStringLiteral("/api/provider/staff/3/disable")
                                 : QStringLiteral("/api/provider/staff/3/enable");
        f.backend.on("POST", back, Reply::error(404, QStringLiteral("客服人员不存在。")));
        QVERIFY(click(toggle));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("客服人员不存在。"));
        // The row keeps the state from the last successful reload; it must not switch ahead of the
        // server's answer.
        QCOMPARE(row->subtitle(), QStringLiteral("@staff3 · ") + offered);
        list->reject();
        QTRY_VERIFY(run->done);
    }

    void resetSendsOnlyThePasswordAndStaysOpenOnRefusal() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/staff",
                     Reply::json(staffList({member(3, QStringLiteral("小林"), 1)})));
        auto run = start(f.state->_manageInstitutionStaff());
        StaffListDialog* list = nullptr;
        QTRY_VERIFY((list = openDialog<StaffListDialog>()));
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        f.backend.on("POST", "/api/provider/staff/3/reset-password",
                     Reply::error(400, QStringLiteral("密码长度须为12至256个字符。")));
        QVERIFY(click(child<QToolButton>(list->rowFor(3), "resetStaffButton")));
        StaffEditDialog* edit = nullptr;
        QTRY_VERIFY((edit = openDialog<StaffEditDialog>()));
        QCOMPARE(edit->windowTitle(), QStringLiteral("重置客服密码"));
        // A reset is for an existing member, so the same dialog class leaves out both name fields,
        // and the lookup gives null.
        QVERIFY(!child<QLineEdit>(edit, "staffUsernameField"));
        QVERIFY(!child<QLineEdit>(edit, "staffDisplayNameField"));
        auto* password = child<QLineEdit>(edit, "staffPasswordField");
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        // Eight characters go out unchanged; the server's refusal keeps the dialog open.
        QTest::keyClicks(password, QStringLiteral(" Ab-12' "));
        QVERIFY(click(child<QPushButton>(edit, "staffSaveButton")));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("密码长度须为12至256个字符。"));
        QVERIFY(edit->isVisible());
        // The blanks at both ends and the quote are part of the password and must arrive
        // untouched; trimming would store something other than what the owner typed. The names go
        // along as empty strings although their fields are absent. The minimum of 12 is left to
        // the server, which is why 8 characters get sent.
        QCOMPARE(posted(f.backend, "/api/provider/staff/3/reset-password"),
                 (QList<QJsonObject>{QJsonObject{
                     {"username", ""}, {"display_name", ""}, {"temporary_password", " Ab-12' "}}}));

        f.backend.on("POST", "/api/provider/staff/3/reset-password",
                     Reply::json(QJsonObject{{"ok", true}}));
        // Replaces the refused password, which is still in the field. The new one has 15
        // characters, inside the range the refusal names.
        password->selectAll();
        QTest::keyClicks(password, QStringLiteral("Reset-Temp-2025"));
        const int loads = f.backend.countOf("/api/provider/staff");
        QVERIFY(click(child<QPushButton>(edit, "staffSaveButton")));
        QTRY_VERIFY(!openDialog<StaffEditDialog>());
        // A finished reset reloads the list just as adding does, even though nothing visible in
        // the row changes.
        QTRY_COMPARE(f.backend.countOf("/api/provider/staff"), loads + 1);
        list->reject();
        QTRY_VERIFY(run->done);
    }

    void addSendsTrimmedNamesAndListsTheNewMember() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        f.backend.on("GET", "/api/provider/staff", Reply::json(staffList({})));
        auto run = start(f.state->_manageInstitutionStaff());
        StaffListDialog* list = nullptr;
        QTRY_VERIFY((list = openDialog<StaffListDialog>()));
        // The 300 ms keep the first save pending while the second press is made.
        f.backend.on("POST", "/api/provider/staff",
                     Reply::json(QJsonObject{{"id", 9}}, 201).after(300));
        QVERIFY(click(child<QPushButton>(list, "addStaffButton")));
        StaffEditDialog* edit = nullptr;
        QTRY_VERIFY((edit = openDialog<StaffEditDialog>()));
        // Names and password get different treatment: the blanks around both names must be
        // removed, while the blank in front of the password has to stay.
        QTest::keyClicks(child<QLineEdit>(edit, "staffUsernameField"), QStringLiteral(" zhou "));
        typeText(child<QLineEdit>(edit, "staffDisplayNameField"), QStringLiteral(" 小周 "));
        QTest::keyClicks(child<QLineEdit>(edit, "staffPasswordField"),
                         QStringLiteral(" Temp-Pass-2025"));
        // Changed after the list has opened empty and before saving, so the new member can only
        // come from the reload.
        f.backend.on("GET", "/api/provider/staff",
                     Reply::json(staffList({member(9, QStringLiteral("小周"), 1)})));
        auto* save = child<QPushButton>(edit, "staffSaveButton");
        QVERIFY(click(save));
        QVERIFY(!save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The row appearing marks the end of the whole chain: save, dialog closed, list fetched
        // again. The POSTs are compared after that, when a second one would have been recorded.
        QTRY_VERIFY(list->rowFor(9));
        QCOMPARE(posted(f.backend, "/api/provider/staff"),
                 (QList<QJsonObject>{QJsonObject{{"username", "zhou"},
                                                 {"display_name", QStringLiteral("小周")},
                                                 {"temporary_password", " Temp-Pass-2025"}}}));
        // The hint for an empty list has to go once a row is there.
        QVERIFY(!child<QLabel>(list, "staffEmpty")->isVisible());
        list->reject();
        QTRY_VERIFY(run->done);
    }

    void anAnswerThatIsNoListOpensNoDialog() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // The outer object is as expected, but `items` holds a string. It must be treated as a
        // malformed answer and not as an institution without staff.
        f.backend.on("GET", "/api/provider/staff", Reply::json(QJsonObject{{"items", "none"}}));
        auto run = start(f.state->_manageInstitutionStaff());
        QTRY_VERIFY(run->done);
        // The task has ended by itself, so there is no list to close here; the problem is reported
        // in one notice.
        QVERIFY(!openDialog<StaffListDialog>());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("服务端返回的数据格式不正确。"));
    }

    void failedListLoadOpensNoDialog() {
        WorkbenchFixture f;
        QVERIFY(f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        // A refusal by the server takes the same way out as a malformed answer: no dialog, one
        // notice and a finished task.
        f.backend.on("GET", "/api/provider/staff",
                     Reply::error(403, QStringLiteral("仅机构负责人可以管理机构设置。")));
        auto run = start(f.state->_manageInstitutionStaff());
        QTRY_VERIFY(run->done);
        QVERIFY(!openDialog<StaffListDialog>());
        QCOMPARE(notices.size(), 1);
    }
};

// Gives this test class a `main` of its own, so it runs as a separate program from the settings
// tests.
QTEST_MAIN(ProviderStaffTest)
#include "provider_staff_test.moc"
