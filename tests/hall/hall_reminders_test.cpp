// Policy reminders: the paged list, opening a reminder and the subscription dialog.
#include "gui_driver.h"
#include "hall/article_page.h"
#include "hall/policy_reminders_dialog.h"
#include "hall/policy_subscription_dialog.h"
#include "hall_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace yvn;
using namespace yvn::test;

namespace {

// Ids run on from firstId and each title carries its id, so a test can tell rows apart by title
// alone: reminders(20, 50) holds ids 50 to 69, titled 提醒50 to 提醒69. Publisher and time are the
// same in each record.
QJsonArray reminders(int count, int firstId) {
    QJsonArray page;
    for (int i = 0; i < count; ++i)
        page.append(QJsonObject{{"id", firstId + i},
                                {"title", QStringLiteral("提醒%1").arg(firstId + i)},
                                {"publisher", "市政府"},
                                {"published_at", "2024-06-01T09:00:00"}});
    return page;
}

} // namespace

// Each test scripts the backend's answers, logs in, starts one of the state's dialog coroutines
// and works the dialog by clicking its buttons and rows. The coroutine goes on running while its
// dialog is up, so the tests wait for run->done only after closing the dialog, or after a failure
// that ends the flow by itself. Failures reach the user through noticeRequested, which the tests
// watch with a signal spy.
class HallRemindersTest : public QObject {
    Q_OBJECT
private slots:
    void remindersArePaged() {
        StateFixture f;
        f.backend.on("GET", "/api/me/policy-reminders", [](const RecordedRequest& request) {
            // Offset 0 answers ids 1 to 50, any other offset ids 50 to 69. The delay keeps the
            // second request open long enough to see the button disabled.
            const int offset = QUrlQuery(request.query).queryItemValue("offset").toInt();
            // The second page repeats an entry; reminders are listed as they come.
            return Reply::json(offset == 0 ? reminders(50, 1) : reminders(20, 50)).after(150);
        });
        QVERIFY(f.startState());
        logIn(*f.state);
        auto run = start(f.state->_showPolicyReminders());
        PolicyRemindersDialog* dialog = nullptr;
        // The macro evaluates this expression again on each poll, so the assignment inside it
        // fetches the pointer afresh until the dialog exists.
        QTRY_VERIFY((dialog = openDialog<PolicyRemindersDialog>()));
        QCOMPARE(f.backend.requestsTo("/api/me/policy-reminders").first().query,
                 query({{"limit", "50"}, {"offset", "0"}}));
        // Reminders belong to the user, so the request has to carry the session's token.
        QCOMPARE(f.backend.requestsTo("/api/me/policy-reminders").first().header("authorization"),
                 QByteArray("Bearer token-1"));
        QCOMPARE(dialog->findChildren<QPushButton*>("reminderRow").size(), 50);
        auto* more = child<QPushButton>(dialog, "remindersMoreButton");
        QVERIFY(more->isVisible());
        QVERIFY(click(more));
        // The button is off while a page is on its way; a second click would otherwise ask for the
        // same offset again.
        QVERIFY(!more->isEnabled());
        // 50 + 20 rows: id 50 came with both pages and is counted twice.
        QTRY_COMPARE(dialog->findChildren<QPushButton*>("reminderRow").size(), 70);
        QCOMPARE(f.backend.requestsTo("/api/me/policy-reminders").last().query,
                 query({{"limit", "50"}, {"offset", "50"}}));
        // The second page brought 20 entries, fewer than the limit of 50, so nothing further is
        // offered.
        QVERIFY(!more->isVisible());
        QVERIFY(!child<QWidget>(dialog, "remindersEmpty")->isVisible());
        QVERIFY(click(child<QPushButton>(dialog, "remindersCloseButton")));
        QTRY_VERIFY(run->done);
        // Closing the list without choosing a row must not fetch an item; id 1, the first row,
        // stands for them.
        QCOMPARE(f.backend.countOf("/api/content/1"), 0);
    }

    void aFailedFurtherPageKeepsTheList() {
        StateFixture f;
        f.backend.on("GET", "/api/me/policy-reminders", [](const RecordedRequest& request) {
            // "offset=50" does not contain "offset=0", so only the first page matches here. It is
            // a full page, which is what makes the dialog offer another one.
            if (request.query.contains("offset=0"))
                return Reply::json(reminders(50, 1));
            return Reply::error(503, "服务繁忙");
        });
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_showPolicyReminders());
        PolicyRemindersDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<PolicyRemindersDialog>()));
        const QList<QPushButton*> rows = dialog->findChildren<QPushButton*>("reminderRow");
        QCOMPARE(rows.first()->accessibleName(), QStringLiteral("提醒1"));
        // The time of day and the leading zeros are dropped: 2024-06-01T09:00:00 reads as
        // 2024年6月1日.
        QCOMPARE(child<QLabel>(rows.first(), "reminderMeta")->text(),
                 QStringLiteral("市政府 · 2024年6月1日"));
        auto* more = child<QPushButton>(dialog, "remindersMoreButton");
        QVERIFY(click(more));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("服务繁忙"));
        // The button comes back after the failure, so the user can try the same page again from
        // the open dialog.
        QTRY_VERIFY(more->isEnabled());
        QVERIFY(more->isVisible());
        QCOMPARE(dialog->findChildren<QPushButton*>("reminderRow").size(), 50);
        QVERIFY(dialog->isVisible());
        QVERIFY(click(child<QPushButton>(dialog, "remindersCloseButton")));
        QTRY_VERIFY(run->done);
    }

    void aReminderOpensItsItemAfterClosing_data() {
        QTest::addColumn<bool>("itemFails");
        QTest::newRow("item opens") << false;
        QTest::newRow("item fetch fails") << true;
    }
    void aReminderOpensItsItemAfterClosing() {
        QFETCH(bool, itemFails);
        StateFixture f;
        // The rows have ids 7, 8 and 9. Three entries are a short page, hence no button for more.
        f.backend.on("GET", "/api/me/policy-reminders", Reply::json(reminders(3, 7)));
        f.backend.on("GET", "/api/content/8",
                     itemFails ? Reply::error(500, "政策暂不可读")
                               : Reply::json(QJsonObject{{"id", 8}, {"title", "提醒8全文"}}));
        f.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_showPolicyReminders());
        PolicyRemindersDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<PolicyRemindersDialog>()));
        QVERIFY(!child<QPushButton>(dialog, "remindersMoreButton")->isVisible());
        // Index 1 is the second row, id 8, the one item the backend is scripted to answer for.
        QVERIFY(click(dialog->findChildren<QPushButton*>("reminderRow")[1]));
        QTRY_COMPARE(f.backend.countOf("/api/content/8"), 1);
        // The list has to be gone by the time the item is asked for, whether or not that fetch
        // then succeeds.
        QVERIFY(!openDialog<PolicyRemindersDialog>());
        if (itemFails) {
            // With no article to show, the coroutine ends without any further click, leaving one
            // notice behind.
            QTRY_VERIFY(run->done);
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.first().first().toString(), QStringLiteral("政策暂不可读"));
            QVERIFY(!openDialog<ArticlePage>());
        } else {
            ArticlePage* page = nullptr;
            QTRY_VERIFY((page = openDialog<ArticlePage>()));
            // The coroutine waits for the article page as well, so it finishes only once the page
            // is closed.
            page->reject();
            QTRY_VERIFY(run->done);
        }
    }

    void emptyListAndFailedFirstPage() {
        StateFixture f;
        f.backend.on("GET", "/api/me/policy-reminders", Reply::json(QJsonArray{}));
        QVERIFY(f.startState());
        logIn(*f.state);
        auto run = start(f.state->_showPolicyReminders());
        PolicyRemindersDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<PolicyRemindersDialog>()));
        QVERIFY(child<QWidget>(dialog, "remindersEmpty")->isVisible());
        dialog->reject();
        QTRY_VERIFY(run->done);

        // Registering the same method and path again replaces the earlier answer, so the second
        // run meets the 401.
        f.backend.on("GET", "/api/me/policy-reminders", Reply::error(401, "请先登录"));
        // Created after the first run, so that only notices of the failing run are counted.
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        run = start(f.state->_showPolicyReminders());
        QTRY_VERIFY(run->done);
        QCOMPARE(notices.size(), 1);
        // A failed first page leaves nothing to list, so no dialog appears; a failed later page
        // keeps the dialog open.
        QVERIFY(!openDialog<PolicyRemindersDialog>());
    }

    void subscriptionFormReadsAndSaves_data() {
        QTest::addColumn<QJsonObject>("saved");
        QTest::addColumn<QString>("region");
        QTest::addColumn<bool>("enabled");
        // A subscription without a region shows 全国, and the number 1 counts as enabled just as
        // true does.
        QTest::newRow("no region, enabled as 1")
            << QJsonObject{{"keywords", "专利"}, {"enabled", 1}} << "全国" << true;
        QTest::newRow("city, disabled")
            << QJsonObject{{"keywords", ""}, {"region", "随州"}, {"enabled", false}} << "随州"
            << false;
    }
    void subscriptionFormReadsAndSaves() {
        QFETCH(QJsonObject, saved);
        QFETCH(QString, region);
        QFETCH(bool, enabled);
        StateFixture f;
        f.backend.on("GET", "/api/me/policy-subscriptions", Reply::json(saved));
        int posts = 0;
        f.backend.on("POST", "/api/me/policy-subscriptions", [&posts](const RecordedRequest&) {
            // The first save fails and the second succeeds, so one run covers both the error and
            // the retry. The delay leaves time to see the save button disabled.
            return ++posts == 1 ? Reply::error(500, "保存失败").after(100)
                                : Reply::json(QJsonObject{{"ok", true}});
        });
        QVERIFY(f.startState());
        logIn(*f.state);
        QSignalSpy notices(f.state.get(), &HomePageState::noticeRequested);
        auto run = start(f.state->_policyReminderSettings());
        PolicySubscriptionDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog<PolicySubscriptionDialog>()));
        auto* keywords = child<QLineEdit>(dialog, "reminderKeywordsField");
        auto* regionField = child<QLineEdit>(dialog, "reminderRegionField");
        auto* toggle = child<QCheckBox>(dialog, "reminderEnabledSwitch");
        QCOMPARE(keywords->text(), saved.value("keywords").toString());
        QCOMPARE(regionField->text(), region);
        QCOMPARE(toggle->isChecked(), enabled);

        // Selecting everything first makes insert replace the loaded text instead of adding to it.
        keywords->selectAll();
        keywords->insert(QStringLiteral(" 专利, 商标 "));
        regionField->selectAll();
        regionField->insert(QStringLiteral("  杭州  "));
        // A check box reacts to clicks on its indicator and label, not on the empty space beside
        // them, so the click goes near the left edge rather than to the centre.
        QVERIFY(click(toggle, QPoint(8, toggle->height() / 2)));
        auto* save = child<QPushButton>(dialog, "reminderSaveButton");
        QVERIFY(click(save));
        QVERIFY(!save->isEnabled());
        // A failed save keeps the dialog and its input.
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), QStringLiteral("保存失败"));
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(save->isEnabled());
        QVERIFY(click(save));
        QTRY_VERIFY(run->done);
        QVERIFY(!openDialog<PolicySubscriptionDialog>());
        // The failed save was recorded too; last() picks the retry, which must send the input kept
        // from the first attempt.
        const QJsonObject body = f.backend.requestsTo("/api/me/policy-subscriptions").last().json();
        // Keywords are sent exactly as typed, outer spaces included, while the region is trimmed
        // from "  杭州  " to "杭州". The switch goes out as a real boolean: loaded as 1 and clicked
        // once, it is saved as false.
        QCOMPARE(
            body,
            (QJsonObject{{"keywords", " 专利, 商标 "}, {"region", "杭州"}, {"enabled", !enabled}}));
    }
};

QTEST_MAIN(HallRemindersTest)
#include "hall_reminders_test.moc"
