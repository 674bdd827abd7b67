/*
 * Drives the pieces that several pages share through a real home page: the note dialog, the
 * failure card, the section header and the notice bar. Most tests start a ShownPage, call a method
 * of its HomePageState and look at the widgets that result. The note tests also start a coroutine
 * through runNote, find the dialog it opens, act on it and wait for the shared NoteRun to be
 * marked done. Waiting always goes through the event loop, since dialogs, coroutines and timers
 * need it to move on.
 */
#include "base/request_errors.h"
#include "gui_driver.h"
#include "hall/article_page.h"
#include "profile/account_modules.h"
#include "shell/home_page.h"
#include "state/home_page_state.h"
#include "test_backend.h"
#include "test_platform.h"
#include "ui/control_note_dialog.h"
#include "ui/list_failure_card.h"
#include "ui/notice_bar.h"
#include "ui/section_header.h"
#include "ui/text_controller.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// A shown home page started against a healthy test backend.
struct ShownPage {
    // Members are destroyed in reverse order: the page goes first, then the launch address and the
    // backend it was started with, and the platform last.
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<HomePage> page;

    // False when the backend does not start or the page is still booting after 10 seconds. Tests
    // wrap the call in QVERIFY, so they go no further with a half-started page.
    bool start() {
        if (!backend.start())
            return false;
        backend.serveHealth(16);
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
        page = std::make_unique<HomePage>();
        page->resize(900, 700);
        page->show();
        return QTest::qWaitFor([this] { return !page->state()->_booting; }, 10000);
    }
    HomePageState& state() { return *page->state(); }
};

// Looks through the top-level windows again and again for up to 5 seconds, because the dialog may
// appear only after the event loop has run. Null when none was shown in time, which is why the
// wait's own result can be dropped.
ControlNoteDialog* openNoteDialog() {
    ControlNoteDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<ControlNoteDialog*>(w); d && d->isVisible())
                    found = d;
            }
            return found != nullptr;
        },
        5000);
    return found;
}

// Runs _askControlNote and records its result once it ends.
struct NoteRun {
    // Set after the result, so a test that sees it true can read the result. It also tells a
    // cancelled note, which has no result, from one still being asked.
    bool done = false;
    std::optional<QString> result;
};

// The title and the shared pointer are taken by value, so the coroutine keeps its own copies while
// it is suspended and can still write to the run after the test function has returned. The state
// is a bare pointer and must outlive the wait.
QCoro::Task<> runNote(HomePageState* state, QString title, std::shared_ptr<NoteRun> run) {
    run->result = co_await state->_askControlNote(title);
    run->done = true;
}

} // namespace

class SharedPiecesTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this once before the first test, so the widgets are built with the theme already
    // applied.
    void initTestCase() { theme::applyToApplication(theme::kCard); }

    void controlNoteIgnoresBlankSubmit() {
        ShownPage shown;
        QVERIFY(shown.start());
        auto run = std::make_shared<NoteRun>();
        runNote(&shown.state(), QStringLiteral("申请取消订单"), run);
        ControlNoteDialog* dialog = openNoteDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("申请取消订单"));
        auto* edit = dialog->findChild<QPlainTextEdit*>("controlNoteEdit");
        auto* submit = dialog->findChild<QPushButton*>("controlNoteSubmit");
        QVERIFY(edit && submit);
        QCOMPARE(edit->accessibleName(), QStringLiteral("说明与证据（必填）"));

        // Three spaces count as no note: the submit leaves the dialog open and the coroutine
        // waiting.
        QTest::keyClicks(edit, "   ");
        QVERIFY(click(submit));
        // Longer than the 300 ms release pause, so a dialog that had wrongly accepted the blank
        // note would have ended the run by now.
        QTest::qWait(400);
        QVERIFY(dialog->isVisible());
        QVERIFY(!run->done);

        // Chinese arrives through the input method, as a committed string.
        edit->insertPlainText(QStringLiteral("  付款后未收到材料 "));
        QVERIFY(click(submit));
        QTRY_VERIFY(run->done);
        // The blanks around the note are trimmed off, two before it and one after.
        QCOMPARE(run->result, std::optional<QString>(QStringLiteral("付款后未收到材料")));
    }

    void controlNoteCancelGivesNothingAfterTheRelease() {
        ShownPage shown;
        QVERIFY(shown.start());
        auto run = std::make_shared<NoteRun>();
        runNote(&shown.state(), QStringLiteral("申诉"), run);
        ControlNoteDialog* dialog = openNoteDialog();
        QVERIFY(dialog);
        dialog->findChild<QPlainTextEdit*>("controlNoteEdit")
            ->insertPlainText(QStringLiteral("理由"));
        QVERIFY(click(dialog->findChild<QPushButton*>("controlNoteCancel")));
        // The result arrives only after the 300 ms release pause.
        QTest::qWait(150);
        QVERIFY(!run->done);
        QTRY_VERIFY(run->done);
        // The typed text is dropped: cancelling gives an empty optional, not an empty string.
        QVERIFY(!run->result);
    }

    void controlNoteStopsAt2000Characters() {
        ShownPage shown;
        QVERIFY(shown.start());
        auto run = std::make_shared<NoteRun>();
        runNote(&shown.state(), QStringLiteral("投诉"), run);
        ControlNoteDialog* dialog = openNoteDialog();
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QPlainTextEdit*>("controlNoteEdit");
        auto* counter = dialog->findChild<QLabel*>("controlNoteCounter");
        QCOMPARE(counter->text(), QStringLiteral("0/2000"));
        // 2100 characters go in as one insertion; the first 2000 stay and the other 100 are cut
        // off.
        edit->insertPlainText(QString(2100, QLatin1Char('a')));
        QCOMPARE(edit->toPlainText().size(), 2000);
        QCOMPARE(counter->text(), QStringLiteral("2000/2000"));
        QVERIFY(click(dialog->findChild<QPushButton*>("controlNoteSubmit")));
        QTRY_VERIFY(run->done);
        QCOMPARE(run->result->size(), 2000);
    }

    void controlNoteCountsCharacters_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursorAt"); // where the edit goes; -1 for the end
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("counter");
        // One character below the limit, so the rows built on it show what happens to the last
        // free place.
        const QString a1999(1999, QLatin1Char('a'));
        const QString a2000(2000, QLatin1Char('a'));
        const QString smile = QStringLiteral("\U0001F600"); // two UTF-16 units, one character
        const QString accented = QStringLiteral("e\u0301"); // a letter with its combining accent
        QTest::newRow("long paste")
            << "" << -1 << QString(2100, QLatin1Char('a')) << a2000 << "2000/2000";
        QTest::newRow("Chinese") << "" << -1 << QString(2001, QChar(0x8BF4))
                                 << QString(2000, QChar(0x8BF4)) << "2000/2000";
        // 1999 letters and one emoji are 2001 UTF-16 units but 2000 characters, so the text fits
        // and the counter stands at the limit.
        QTest::newRow("emoji is one character")
            << a1999 << -1 << smile << a1999 + smile << "2000/2000";
        // The letter and its accent take the last place together, and the x after them is dropped.
        // Counting code units would have cut off the accent.
        QTest::newRow("accent stays with its letter")
            << a1999 << -1 << accented + "x" << a1999 + accented << "2000/2000";
        // The first emoji fills the last place and the second is refused whole, leaving no lone
        // surrogate behind.
        QTest::newRow("emoji pair across the limit is never split")
            << a1999 << -1 << smile + smile << a1999 + smile << "2000/2000";
        QTest::newRow("full note refuses an emoji") << a2000 << -1 << smile << a2000 << "2000/2000";
        // 1 + 1998 + 1 characters make a full note. The distinct first and last characters show
        // whether an insertion in the middle pushed the end out.
        const QString full = QStringLiteral("头") + QString(1998, QLatin1Char('a')) + "尾";
        QTest::newRow("full note refuses typing in the middle")
            << full << 5 << "x" << full << "2000/2000";
        // 1 + 1990 + 1 = 1992 characters leave room for 8, so 8 of the 20 pasted letters go in
        // after the first character and the old text stays complete.
        const QString middle = QStringLiteral("头") + QString(1990, QLatin1Char('a')) + "尾";
        QTest::newRow("paste in the middle keeps the text after it")
            << middle << 1 << QString(20, QLatin1Char('b'))
            << QStringLiteral("头") + QString(8, QLatin1Char('b')) +
                   QString(1990, QLatin1Char('a')) + "尾"
            << "2000/2000";
        QTest::newRow("below the limit") << "" << -1 << "说明"
                                         << "说明"
                                         << "2/2000";
    }

    void controlNoteCountsCharacters() {
        QFETCH(QString, before);
        QFETCH(int, cursorAt);
        QFETCH(QString, insert);
        QFETCH(QString, after);
        QFETCH(QString, counter);
        // Declared before the dialog that holds a pointer to it, so it is still there when the
        // dialog is destroyed.
        TextController holder;
        ControlNoteDialog dialog(QStringLiteral("申诉"), &holder);
        dialog.show();
        auto* edit = dialog.findChild<QPlainTextEdit*>("controlNoteEdit");
        auto* count = dialog.findChild<QLabel*>("controlNoteCounter");
        QVERIFY(edit && count);
        edit->setPlainText(before);
        // The starting text must pass the limit unchanged, or the row would test a different
        // insertion from the one it names.
        QCOMPARE(edit->toPlainText(), before);
        QTextCursor cursor = edit->textCursor();
        // Cursor positions count UTF-16 units, as size() does, so the size of the text is its end.
        cursor.setPosition(cursorAt < 0 ? static_cast<int>(before.size()) : cursorAt);
        // textCursor() returns a copy, so the moved cursor has no effect until it is set back.
        edit->setTextCursor(cursor);
        edit->insertPlainText(insert);
        QCOMPARE(edit->toPlainText(), after);
        QCOMPARE(count->text(), counter);
        // The holder only ever sees the limited text.
        QCOMPARE(holder.text(), after);
    }

    void controlNoteOpensOverTheTopmostDialog() {
        ShownPage shown;
        QVERIFY(shown.start());
        // A sheet the note is asked from, as an order sheet would be.
        auto* sheet = new QDialog(shown.page.get());
        sheet->setObjectName("orderSheet");
        sheet->resize(400, 300);
        // open() returns at once, unlike exec(), and leaves the test free to drive both dialogs.
        sheet->open();
        QTRY_COMPARE(QApplication::activeModalWidget(), sheet);
        auto run = std::make_shared<NoteRun>();
        runNote(&shown.state(), QStringLiteral("申请取消订单"), run);
        ControlNoteDialog* dialog = openNoteDialog();
        QVERIFY(dialog);
        // With the sheet as its parent, the note dialog stacks above it and not just above the
        // main window.
        QCOMPARE(dialog->parentWidget(), sheet);
        QVERIFY(click(dialog->findChild<QPushButton*>("controlNoteCancel")));
        QTRY_VERIFY(run->done);
        QVERIFY(!run->result);
        // Cancelling the note closes only the note dialog; the sheet it was asked from stays open.
        QVERIFY(sheet->isVisible());
        delete sheet;
    }

    void listFailureCard_data() {
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("policy");
        QTest::newRow("plain") << false << false;
        QTest::newRow("stale") << true << false;
        QTest::newRow("policy, stale") << true << true;
    }

    void listFailureCard() {
        QFETCH(bool, stale);
        QFETCH(bool, policy);
        ShownPage shown;
        QVERIFY(shown.start());
        int retries = 0;
        // The retry callback refers to the local counter, which is declared first and so outlives
        // the card. The test owns the card, as it is given no parent here.
        std::unique_ptr<ListFailureCard> card(shown.state()._listFailure(
            QStringLiteral("服务加载失败"), [&] { ++retries; }, stale, policy));
        card->resize(500, 120);
        card->show();
        auto* message = card->findChild<QLabel*>("listFailureMessage");
        auto* staleLine = card->findChild<QLabel*>("listFailureStale");
        QCOMPARE(message->text(), QStringLiteral("服务加载失败"));
        QCOMPARE(staleLine->isVisible(), stale);
        // The text of the stale line is set in each row, even where the line is hidden.
        QCOMPARE(staleLine->text(), QStringLiteral("以下为上次成功结果，当前筛选尚未刷新。"));
        QCOMPARE(card->isPolicy(), policy);
        // Sampled at half the width, 3 pixels below the top edge: (250, 3) for a card 500 wide.
        const QColor background = card->grab().toImage().pixelColor(card->width() / 2, 3);
        if (policy)
            QCOMPARE(background, QColor(0xF5, 0xFA, 0xFF));
        else
            QCOMPARE(background, QColor(0xF0, 0xF7, 0xFF));
        // The message's full-strength ink: muted blue on policy lists, the body text colour
        // elsewhere.
        const QImage ink = message->grab().toImage();
        // Smoothed glyph edges blend into the background, so the darkest pixel is the closest to
        // the real text colour. Starting from white lets the first darker pixel replace it.
        QColor darkest(Qt::white);
        for (int x = 0; x < ink.width(); ++x) {
            for (int y = 0; y < ink.height(); ++y) {
                if (ink.pixelColor(x, y).lightness() < darkest.lightness())
                    darkest = ink.pixelColor(x, y);
            }
        }
        const QColor expected = policy ? QColor(0x49, 0x67, 0x89) : QColor(0x21, 0x44, 0x6E);
        // Each channel may differ by 6, since thin strokes may not reach the full colour. For a
        // red of 0x49, which is 73, values from 67 to 79 pass.
        QVERIFY2(qAbs(darkest.red() - expected.red()) <= 6 &&
                     qAbs(darkest.green() - expected.green()) <= 6 &&
                     qAbs(darkest.blue() - expected.blue()) <= 6,
                 qPrintable(darkest.name()));
        QVERIFY(click(card->findChild<QPushButton*>("retryButton")));
        QCOMPARE(retries, 1);

        // A later failure updates the same card.
        card->setFailure(QStringLiteral("网络异常"), !stale);
        QCOMPARE(message->text(), QStringLiteral("网络异常"));
        QCOMPARE(staleLine->isVisible(), !stale);
    }

    void sectionHeaderHoldsTitleAndTrailing() {
        ShownPage shown;
        QVERIFY(shown.start());
        auto* trailing = new QToolButton;
        trailing->setText("全部");
        std::unique_ptr<QWidget> header(
            shown.state()._sectionHeader(QStringLiteral("热门服务"), trailing));
        header->resize(600, 48);
        header->show();
        auto* title = header->findChild<QLabel*>("sectionTitle");
        QCOMPARE(title->text(), QStringLiteral("热门服务"));
        QCOMPARE(title->font().pointSizeF(), 18.0);
        // The header has taken the control as its child, so it is deleted with the header and not
        // by the test.
        QCOMPARE(trailing->parentWidget(), header.get());
        // The title takes the free width; the control sits at the right end.
        QVERIFY(trailing->geometry().right() >= header->width() - 2);
        QVERIFY(title->width() > header->width() / 2);
    }

    void showErrorShowsTheMessage_data() {
        // Names the exception that the test builds; the column after it holds the expected notice,
        // empty where none may appear.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "plain"
                               << "服务暂不可用，请检查网络后重试。";
        // The leading "Exception: " is stripped, so this row shows the same text as the plain one.
        QTest::newRow("prefixed") << "prefixed"
                                  << "服务暂不可用，请检查网络后重试。";
        QTest::newRow("http") << "http"
                              << "账号或密码错误";
        // A request replaced by a newer one is no failure to the user, so it stays silent.
        QTest::newRow("superseded") << "superseded"
                                    << "";
    }

    void showErrorShowsTheMessage() {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        ShownPage page;
        QVERIFY(page.start());
        // Connected before the error is shown, since a spy records only what is emitted after it
        // was made.
        QSignalSpy notices(&page.state(), &HomePageState::noticeRequested);
        std::exception_ptr error;
        if (kind == "plain")
            error = std::make_exception_ptr(PlainError("服务暂不可用，请检查网络后重试。"));
        else if (kind == "prefixed")
            error =
                std::make_exception_ptr(PlainError("Exception: 服务暂不可用，请检查网络后重试。"));
        else if (kind == "http")
            error = std::make_exception_ptr(SessionHttpException(401, "账号或密码错误"));
        else
            error = std::make_exception_ptr(SupersededRequest());
        page.state()._showError(error);
        if (shown.isEmpty()) {
            // Gives a notice that would come late the time to show up before its absence is
            // checked.
            QTest::qWait(50);
            QCOMPARE(notices.count(), 0);
            QVERIFY(!page.page->noticeBar()->isVisible());
            return;
        }
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(1).toInt(), 4000);
        QCOMPARE(page.page->noticeBar()->text(), shown);
    }

    // Server text shows as written: markup stays literal and nothing is loaded.
    void serverTextShowsAsPlainText_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("notice bar") << "notice";
        QTest::newRow("failure card") << "failure";
        QTest::newRow("account card") << "account";
    }
    void serverTextShowsAsPlainText() {
        QFETCH(QString, where);
        ShownPage page;
        QVERIFY(page.start());
        HomePageState& s = page.state();
        const QString markup = QStringLiteral("<b>维护中</b><img src=\"file:///etc/x.png\">");
        // Stays null for the notice bar, whose label belongs to the page. The other two cases
        // build a widget that the test must own.
        std::unique_ptr<QWidget> holder;
        QLabel* label = nullptr;
        if (where == "notice") {
            s._showNotice(markup);
            label = page.page->noticeBar()->findChild<QLabel*>("noticeText");
        } else if (where == "failure") {
            holder.reset(s._listFailure(
                markup, [] {}, false));
            label = holder->findChild<QLabel*>("listFailureMessage");
        } else {
            // Token and user are set before the personal page is built, so that it is built for a
            // signed-in account with the markup as its display name.
            s._token = QStringLiteral("tok-1");
            s._user = QJsonObject{{"display_name", markup}, {"username", "alice"}};
            holder.reset(s._profilePage());
            // The user card sits in the settings module of the personal page.
            holder->findChild<AccountModules*>()->select(1);
            label = holder->findChild<QLabel*>("accountName");
        }
        QVERIFY(label);
        holder ? holder->show() : void();
        QCOMPARE(label->text(), markup);
        // text() returns the string as it was set even when a label renders it as rich text, so
        // the format is what proves that the tags stay literal. The default, AutoText, would
        // detect them.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A notice raised from a page over the main window shows on that page, where the user
    // looks, and not in the main window's bar underneath it.
    void noticeShowsOnTheTopmostWindow() {
        ShownPage page;
        QVERIFY(page.start());
        HomePageState& s = page.state();
        page.backend.on("GET", "/api/content/7",
                        Reply::json(QJsonObject{{"id", 7},
                                                {"title", "专利转化奖励"},
                                                {"url", "https://fakegov.cn/1"}}));
        page.backend.on("GET", "/api/services", Reply::json(QJsonArray{}));
        s._token = QStringLiteral("tok-1");
        s._user = QJsonObject{{"id", 1}, {"role", "customer"}, {"username", "u1"}};
        // Opening the article is a coroutine, so the page is looked for in the retry below and not
        // taken from this call.
        s._startQuietly(s._showArticle(QJsonObject{{"id", 7}}));
        ArticlePage* article = nullptr;
        // The search runs again on each retry until a visible article page turns up. The cast of
        // the null pointer gives both return statements the same type, which the lambda needs.
        QTRY_VERIFY((article = [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<ArticlePage*>(w); a && a->isVisible())
                    return a;
            return static_cast<ArticlePage*>(nullptr);
        }()));
        QVERIFY(click(article->findChild<QPushButton*>("articleSourceButton")));
        NoticeBar* bar = nullptr;
        // The bar is looked up on each try too, as it may not exist in the article page before its
        // first notice.
        QTRY_VERIFY((bar = article->findChild<NoticeBar*>()) && bar->isVisible());
        QCOMPARE(bar->text(), QStringLiteral("官方来源链接不可用"));
        QVERIFY(!page.page->noticeBar()->isVisible());
        QVERIFY(bar->geometry().bottom() <= article->height());

        // Back on the main window, notices use its own bar again.
        QPointer<ArticlePage> closing(article);
        article->reject();
        QTRY_VERIFY(!closing || !closing->isVisible());
        s._showNotice(QStringLiteral("已保存"));
        QCOMPARE(page.page->noticeBar()->text(), QStringLiteral("已保存"));
    }

    void noticeBarShowsOneMessageAtATime() {
        ShownPage page;
        QVERIFY(page.start());
        // The first notice asks for 300 ms, far less than the error that replaces it gets, so a
        // leftover timer would show.
        page.state()._showNotice(QStringLiteral("第一条"), std::chrono::milliseconds(300));
        page.state()._showError(std::make_exception_ptr(PlainError("第二条")));
        QCOMPARE(page.page->noticeBar()->text(), QStringLiteral("第二条"));
        // The second message reuses the bar; no other bar is stacked on the page.
        QCOMPARE(page.page->findChildren<NoticeBar*>().size(), 1);
        // The newer message keeps its own display time.
        QTest::qWait(500);
        QCOMPARE(page.page->noticeBar()->text(), QStringLiteral("第二条"));
    }
};

QTEST_MAIN(SharedPiecesTest)
#include "shared_pieces_test.moc"
