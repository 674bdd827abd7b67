// A guest browses the hall of the development backend like a user: a category on the home
// grid, an institution, a policy search, an item that asks for a login, then the same item
// after logging in.
#include "gui_driver.h"
#include "hall/article_page.h"
#include "hall/category_tile.h"
#include "hall/fitted_list_view.h"
#include "hall/home_view.h"
#include "hall/institution_page.h"
#include "hall/policies_view.h"
#include "hall/policy_list_model.h"
#include "hall/service_categories_grid.h"
#include "hall/services_view.h"
#include "local_dev_server.h"
#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "test_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// With YVN_HALL_SCREENSHOTS set to a folder, the flow leaves a picture of each step there.
void snapshot(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("YVN_HALL_SCREENSHOTS");
    if (!folder.isEmpty())
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void clickRow(FittedListView* list, int row) {
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QVERIFY(click(list->viewport(), rect.center()));
}
} // namespace

class HallGuestFlow : public QObject {
    Q_OBJECT
private slots:
    void guestBrowsesThenLogsInToRead() {
        LocalDevServer server([](dev::DevServerConfig& config) {
            config.govDomainSuffix = QStringLiteral(YVN_TEST_GOV_SUFFIX);
        });
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        TestPlatform platform;
        LaunchAddress launch(server.baseUrl());
        YorvaneApp app;
        app.resize(1200, 900);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        HomePageState& state = *app.homePage()->state();
        QTRY_VERIFY_WITH_TIMEOUT(!state._booting, 15000);

        // Browse as a guest from the login page.
        QPushButton* guest = nullptr;
        QTRY_VERIFY((guest = visibleChild<QPushButton>(&app, "guestButton")));
        QVERIFY(click(guest));
        HomeView* home = nullptr;
        QTRY_VERIFY((home = visibleChild<HomeView>(&app)));

        QTRY_VERIFY_WITH_TIMEOUT(!state._content.isEmpty(), 10000);
        snapshot(&app, "1-home");
        // A category on the home grid opens the services page filtered by it.
        CategoryTile* tile = home->grid()->tiles()[3];
        QCOMPARE(tile->label(), QStringLiteral("商标专利"));
        QVERIFY(click(tile));
        ServicesView* services = nullptr;
        QTRY_VERIFY((services = visibleChild<ServicesView>(&app)));
        QCOMPARE(state._serviceCategory, QStringLiteral("商标专利"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !state._servicesLoading && services->list()->model()->rowCount() > 0, 10000);
        for (const QJsonObject& service : state._services)
            QCOMPARE(service.value("category").toString(), QStringLiteral("商标专利"));

        snapshot(&app, "2-services");
        // Open the first institution and see its services, then go back.
        clickRow(services->list(), 0);
        InstitutionPage* institution = nullptr;
        QTRY_VERIFY((institution = openDialog<InstitutionPage>()));
        QTRY_VERIFY_WITH_TIMEOUT(!institution->findChildren<QFrame*>("serviceCard").isEmpty(),
                                 10000);
        // A card put into a shown page appears a moment later, with its button.
        QTRY_VERIFY(visibleChild<QPushButton>(institution, "serviceLoginButton"));
        snapshot(institution, "3-institution");
        QVERIFY(click(institution->findChild<QPushButton*>("pageBackButton")));
        QTRY_VERIFY(!openDialog<InstitutionPage>());

        // Back home, then on to the policies through the home page's shortcut.
        QVERIFY(click(visibleChild<QAbstractButton>(&app, "navHome")));
        QTRY_VERIFY(home->isVisible());
        QVERIFY(click(home->findChild<QPushButton*>("homePoliciesShortcut")));
        PoliciesView* policies = nullptr;
        QTRY_VERIFY((policies = visibleChild<PoliciesView>(&app)));
        QTRY_VERIFY_WITH_TIMEOUT(policies->model()->rowCount() > 0, 10000);
        const QString title = policies->model()->item(0).value("title").toString();
        const QString word = title.left(4);
        auto* search = policies->findChild<QLineEdit*>("policySearchField");
        search->setFocus();
        search->insert(word); // typed through the input method
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!state._contentLoading && state._contentQuery == word, 10000);
        // The item the word came from is among the results.
        bool found = false;
        for (int row = 0; row < policies->model()->rowCount(); ++row)
            found = found || policies->model()->item(row).value("title").toString() == title;
        QVERIFY(found);

        snapshot(&app, "4-policies");
        // Reading an item needs a login.
        clickRow(policies->list(), 0);
        QLineEdit* username = nullptr;
        QTRY_VERIFY((username = visibleChild<QLineEdit>(&app, "usernameEdit")));
        QVERIFY(!openDialog<ArticlePage>());

        QTest::keyClicks(username, QStringLiteral("demo_customer"));
        QTest::keyClicks(visibleChild<QLineEdit>(&app, "passwordEdit"),
                         QStringLiteral("Yorvane-Demo-2025"));
        for (const QString& box :
             {QStringLiteral("login-terms"), QStringLiteral("login-privacy")}) {
            auto* check = visibleChild<QCheckBox>(&app, box);
            QVERIFY(check);
            if (!check->isChecked())
                QVERIFY(click(check, QPoint(8, check->height() / 2)));
        }
        QTRY_VERIFY(state._termsAccepted && state._privacyConfirmed);
        auto* loginButton = visibleChild<QPushButton>(&app, "loginButton");
        QTRY_VERIFY(loginButton->isEnabled());
        QVERIFY(click(loginButton));
        // The login ends on the home page once the session's lists are in.
        QTRY_VERIFY_WITH_TIMEOUT(state._token.has_value() && !state._loggingIn, 15000);

        // The same search is still in force; open the item now.
        QTRY_VERIFY((home = visibleChild<HomeView>(&app)));
        QVERIFY(click(home->findChild<QPushButton*>("homePoliciesShortcut")));
        QTRY_VERIFY((policies = visibleChild<PoliciesView>(&app)));
        QTRY_VERIFY_WITH_TIMEOUT(!state._contentLoading && policies->model()->rowCount() > 0,
                                 10000);
        QVERIFY(!policies->model()->guest());
        clickRow(policies->list(), 0);
        ArticlePage* article = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((article = openDialog<ArticlePage>()), 10000);
        QCOMPARE(article->findChild<QLabel*>("articleTitle")->text(),
                 policies->model()->item(0).value("title").toString());
        QVERIFY(article->findChild<QLabel*>("articleSourceUrl")->text().startsWith("官方来源："));
        QTRY_VERIFY_WITH_TIMEOUT(!article->findChild<QProgressBar*>("relatedProgress")->isVisible(),
                                 10000);
        snapshot(article, "5-item");
        QVERIFY(click(article->findChild<QPushButton*>("articleSourceButton")));
        QTRY_COMPARE(platform.launcher->opened.size(), 1);
        QPointer<ArticlePage> closing(article);
        QVERIFY(click(article->findChild<QPushButton*>("pageBackButton")));
        // The page is gone once its operation has ended.
        QTRY_VERIFY(!closing);
    }
};

QTEST_MAIN(HallGuestFlow)
#include "hall_guest_flow.moc"
