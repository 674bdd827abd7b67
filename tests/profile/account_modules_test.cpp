// The module switcher of the account pages: its layouts by width and text size, the
// selection it keeps, and the content it builds afresh per module.
#include "gui_driver.h"
#include "profile/account_modules.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// Records the index of each module whose builder ran, in order and with repeats, so a test can
// tell a rebuild from a kept widget. It must outlive the switcher, whose builders hold it by
// reference; the tests therefore declare it first.
struct Built {
    QList<int> calls;
};

std::unique_ptr<AccountModules> switcher(Built& built, int initialIndex, double textScale = 1.0) {
    QList<AccountModule> modules;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable is gone by the time a builder
        // runs.
        modules.append(AccountModule{QStringLiteral("模块%1").arg(i), std::nullopt, [&built, i] {
                                         built.calls.append(i);
                                         auto* label = new QLabel(QStringLiteral("内容%1").arg(i));
                                         // All contents share one object name, so counting the
                                         // children with it shows whether an old content is still
                                         // around.
                                         label->setObjectName(QStringLiteral("content"));
                                         return label;
                                     }});
    }
    return std::make_unique<AccountModules>(QStringLiteral("工作台"), modules, initialIndex,
                                            nullptr, textScale);
}

// Joins kind and index into the object name, so "moduleSegment" and 1 find "moduleSegment_1". The
// result is null if no such button exists, and callers that read isChecked() rely on it being
// there.
QAbstractButton* entry(AccountModules& view, const QString& kind, int index) {
    return view.findChild<QAbstractButton*>(QStringLiteral("%1_%2").arg(kind).arg(index));
}

} // namespace

class AccountModulesTest : public QObject {
    Q_OBJECT
private slots:
    void initialIndexIsLimitedToTheModules_data() {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("selected");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 2 << 2;
        // Index 7 exceeds the last of the three modules, so it falls back to 2, just as -1 rises
        // to 0.
        QTest::newRow("beyond the last") << 7 << 2;
        QTest::newRow("negative") << -1 << 0;
    }
    void initialIndexIsLimitedToTheModules() {
        QFETCH(int, initial);
        QFETCH(int, selected);
        Built built;
        auto view = switcher(built, initial);
        QCOMPARE(view->selected(), selected);
        // Exactly one build is allowed, and of the limited index: starting at 7 must give {2},
        // with no build of another module before it.
        QCOMPARE(built.calls, QList<int>{selected});
        QCOMPARE(qobject_cast<QLabel*>(view->content())->text(),
                 QStringLiteral("内容%1").arg(selected));
    }

    void widthPicksSideMenuOrSwitchAndKeepsTheSelection() {
        Built built;
        auto view = switcher(built, 0);
        // 599 is one pixel short of the width that brings the side menu; together with the 600
        // below it pins the boundary.
        view->resize(599, 500);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(!view->sideMenuShown());
        QVERIFY(view->findChild<QWidget*>("moduleSegments")->isVisible());
        QVERIFY(!view->findChild<QWidget*>("moduleChips"));

        QVERIFY(click(entry(*view, "moduleSegment", 1)));
        QCOMPARE(view->selected(), 1);
        QTRY_COMPARE(qobject_cast<QLabel*>(view->content())->text(), QStringLiteral("内容1"));
        // Choosing the selected segment keeps it and builds nothing.
        QVERIFY(click(entry(*view, "moduleSegment", 1)));
        QVERIFY(entry(*view, "moduleSegment", 1)->isChecked());
        // The 0 comes from construction and the 1 from the first click; the second click added
        // nothing.
        QCOMPARE(built.calls, (QList<int>{0, 1}));

        view->resize(600, 500);
        QTRY_VERIFY(view->sideMenuShown());
        QVERIFY(!view->findChild<QWidget*>("accountModulesHeader")->isVisible());
        QCOMPARE(view->selected(), 1);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(entry(*view, "moduleMenuEntry", i)->isChecked(), i == 1);

        // Each selection builds its module anew; the old one goes.
        QPointer<QWidget> old = view->content();
        // The QPointer turns null once the old content is destroyed, and the polling after this
        // click leaves time for a deletion deferred to the event loop.
        QVERIFY(click(entry(*view, "moduleMenuEntry", 2)));
        QTRY_VERIFY(!old);
        QVERIFY(click(entry(*view, "moduleMenuEntry", 1)));
        // Returning to module 1 runs its builder again. The list also proves that the resize to
        // 600 built nothing, as that would have left an extra entry.
        QCOMPARE(built.calls, (QList<int>{0, 1, 2, 1}));
        QTRY_COMPARE(view->findChildren<QLabel*>("content").size(), 1);
        // The segments must follow a choice made in the side menu, or they would show a stale
        // selection when the window narrows again.
        QVERIFY(entry(*view, "moduleSegment", 1)->isChecked());
        QVERIFY(!entry(*view, "moduleSegment", 2)->isChecked());
    }

    void largeTextUsesChips_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("chips");
        QTest::newRow("default") << 1.0 << false;
        // The row names imply a base of 13 points: 13 × 1.3 is 16.9 and keeps the segments, while
        // 13 × 1.35 is 17.55 and brings the chips.
        QTest::newRow("16.9 points") << 1.3 << false;
        QTest::newRow("above 17 points") << 1.35 << true;
    }
    void largeTextUsesChips() {
        QFETCH(double, scale);
        QFETCH(bool, chips);
        Built built;
        auto view = switcher(built, 0, scale);
        view->resize(400, 500);
        view->show();
        // Checks existence, not visibility: just one of the two widgets is created for a given
        // text scale.
        QCOMPARE(view->findChild<QWidget*>("moduleChips") != nullptr, chips);
        QCOMPARE(view->findChild<QWidget*>("moduleSegments") != nullptr, !chips);
        if (chips) {
            QVERIFY(click(entry(*view, "moduleChip", 2)));
            QCOMPARE(view->selected(), 2);
            QVERIFY(entry(*view, "moduleChip", 2)->isChecked());
        }
    }
};

QTEST_MAIN(AccountModulesTest)
#include "account_modules_test.moc"
