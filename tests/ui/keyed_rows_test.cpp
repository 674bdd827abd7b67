// Row widgets kept in step with records by id: reused, removed, reordered, built in batches.
#include "ui/keyed_rows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace yvn;

namespace {

QJsonObject record(qint64 id, const QString& title = {}) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title.isEmpty() ? QString::number(id) : title}};
}

QList<QJsonObject> records(std::initializer_list<qint64> ids) {
    QList<QJsonObject> list;
    for (qint64 id : ids)
        list.append(record(id));
    return list;
}

// A list page: a header above the rows and a stretch below, as the views have.
struct Page {
    QScrollArea area;
    QWidget* content = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(content);
    QLabel* header = new QLabel(QStringLiteral("header"), content);
    KeyedRows<QLineEdit> rows{column, 1};
    int made = 0;
    QStringList updates; // "id:title" in call order

    Page() {
        column->addWidget(header);
        column->addStretch(1);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(300, 200);
    }
    void sync(const QList<QJsonObject>& list,
              qsizetype limit = std::numeric_limits<qsizetype>::max()) {
        updates.clear();
        rows.sync(
            list,
            [this](const QJsonObject&) {
                ++made;
                auto* edit = new QLineEdit(content);
                edit->setMinimumHeight(40);
                return edit;
            },
            [this](QLineEdit* row, const QJsonObject& r) {
                const QString title = r.value(QStringLiteral("title")).toString();
                row->setPlaceholderText(title);
                updates.append(QString::number(KeyedRows<QLineEdit>::idOf(r)) + u':' + title);
            },
            limit);
    }
    // The titles of the rows in the layout's order, below the header.
    QStringList shown() const {
        QStringList titles;
        for (int i = 1; i < column->count(); ++i)
            if (auto* edit = qobject_cast<QLineEdit*>(column->itemAt(i)->widget()))
                titles.append(edit->placeholderText());
        return titles;
    }
};

} // namespace

class KeyedRowsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheRecords_data() {
        QTest::addColumn<QList<QJsonObject>>("before");
        QTest::addColumn<QList<QJsonObject>>("after");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("made"); // rows built by the second sync
        const auto ids = [](std::initializer_list<qint64> list) { return records(list); };
        QTest::newRow("unchanged")
            << ids({1, 2, 3}) << ids({1, 2, 3}) << QStringList{"1", "2", "3"} << 0;
        QTest::newRow("appended") << ids({1, 2}) << ids({1, 2, 3}) << QStringList{"1", "2", "3"}
                                  << 1;
        QTest::newRow("removed middle")
            << ids({1, 2, 3}) << ids({1, 3}) << QStringList{"1", "3"} << 0;
        QTest::newRow("removed all") << ids({1, 2, 3}) << ids({}) << QStringList{} << 0;
        QTest::newRow("reordered")
            << ids({1, 2, 3}) << ids({3, 1, 2}) << QStringList{"3", "1", "2"} << 0;
        QTest::newRow("replaced") << ids({1, 2}) << ids({4, 5}) << QStringList{"4", "5"} << 2;
        QTest::newRow("duplicate keeps first place")
            << ids({1, 2}) << ids({2, 1, 2, 3, 1}) << QStringList{"2", "1", "3"} << 1;
    }
    void rowsFollowTheRecords() {
        QFETCH(QList<QJsonObject>, before);
        QFETCH(QList<QJsonObject>, after);
        QFETCH(QStringList, shown);
        QFETCH(int, made);
        Page page;
        page.area.show();
        page.sync(before);
        QHash<qint64, QPointer<QLineEdit>> first;
        for (const QJsonObject& r : before)
            first.insert(KeyedRows<QLineEdit>::idOf(r),
                         page.rows.row(KeyedRows<QLineEdit>::idOf(r)));
        page.made = 0;
        page.sync(after);

        QCOMPARE(page.shown(), shown);
        QCOMPARE(page.made, made);
        QCOMPARE(page.rows.size(), shown.size());
        QCOMPARE(page.column->itemAt(0)->widget(), page.header);
        QSet<qint64> kept;
        for (const QJsonObject& r : after)
            kept.insert(KeyedRows<QLineEdit>::idOf(r));
        QList<QPointer<QLineEdit>> removed;
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            if (kept.contains(it.key())) {
                // The same widget, still on screen.
                QCOMPARE(page.rows.row(it.key()), it.value().data());
                QVERIFY(it.value()->isVisible());
            } else {
                // Off screen at once...
                QVERIFY(it.value());
                QVERIFY(!it.value()->isVisible());
                QCOMPARE(page.column->indexOf(it.value()), -1);
                removed.append(it.value());
            }
        }
        // ...and gone once the event loop turns.
        for (const QPointer<QLineEdit>& gone : std::as_const(removed))
            QTRY_VERIFY(!gone);
    }

    // A repeated id is updated once, from its first record; a later copy cannot overwrite it.
    void duplicateIdUpdatesOnceFromTheFirstRecord() {
        Page page;
        page.sync(
            {record(7, QStringLiteral("first")), record(8), record(7, QStringLiteral("second"))});
        QCOMPARE(page.updates, (QStringList{"7:first", "8:8"}));
        QCOMPARE(page.rows.read(), 3);
        QCOMPARE(page.rows.row(7)->placeholderText(), QStringLiteral("first"));
        // Dropping the repeat later changes nothing on screen.
        page.sync({record(7, QStringLiteral("first")), record(8)});
        QCOMPARE(page.shown(), (QStringList{"first", "8"}));
        QCOMPARE(page.made, 2);
    }

    void limitBuildsTheFirstRowsAndGrows() {
        Page page;
        const QList<QJsonObject> list = records({1, 2, 3, 4, 5});
        page.sync(list, 2);
        QCOMPARE(page.shown(), (QStringList{"1", "2"}));
        QCOMPARE(page.rows.read(), 2);
        QCOMPARE(page.made, 2);
        QLineEdit* one = page.rows.row(1);
        page.sync(list, 4);
        QCOMPARE(page.shown(), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(page.made, 4); // the two first rows were kept, not rebuilt
        QCOMPARE(page.rows.row(1), one);
        QVERIFY(!page.rows.row(5));
        page.sync(list, 100);
        QCOMPARE(page.rows.read(), list.size());
        // Repeats count against what was read, not against the rows built.
        page.sync(records({1, 1, 1, 2}), 2);
        QCOMPARE(page.shown(), (QStringList{"1", "2"}));
        QCOMPARE(page.rows.read(), 4);
    }

    // What the user was doing in a row survives a refresh that moves and adds others.
    void reusedRowsKeepTextFocusAndScroll() {
        Page page;
        page.area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page.area));
        QList<QJsonObject> list;
        for (qint64 id = 1; id <= 30; ++id)
            list.append(record(id));
        page.sync(list);
        QScrollBar* bar = page.area.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QLineEdit* typed = page.rows.row(20);
        page.area.ensureWidgetVisible(typed);
        typed->setFocus();
        QTest::keyClicks(typed, QStringLiteral("draft"));
        QTRY_VERIFY(typed->hasFocus());
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);

        list.removeAt(0); // above the typed row: its record gone
        list.append(record(31));
        list.move(list.size() - 1, list.size() - 2);
        page.sync(list);

        QCOMPARE(page.rows.row(20), typed);
        QCOMPARE(typed->text(), QStringLiteral("draft"));
        QVERIFY(typed->hasFocus());
        QCOMPARE(QApplication::focusWidget(), typed);
        QCOMPARE(bar->value(), scrolled);
    }

    // Records without an id (texts not stored yet) keep their rows by a key of the list's own,
    // apart from stored records: every one gets a row of its own, and a stored id never takes
    // over a waiting text's row.
    void ownKeysKeepRecordsWithoutIdApart() {
        QWidget content;
        auto* column = new QVBoxLayout(&content);
        KeyedRows<QLabel, QString> rows(column);
        const auto keyOf = [](const QJsonObject& r) {
            return r.contains(QStringLiteral("client"))
                       ? u'c' + r.value(QStringLiteral("client")).toString()
                       : QString::number(KeyedRows<QLabel>::idOf(r));
        };
        const auto waiting = [](const QString& client) {
            return QJsonObject{{QStringLiteral("client"), client},
                               {QStringLiteral("title"), client}};
        };
        int made = 0;
        const auto sync = [&](const QList<QJsonObject>& list) {
            rows.sync(
                list,
                [&](const QJsonObject&) {
                    ++made;
                    return new QLabel(&content);
                },
                [](QLabel* row, const QJsonObject& r) {
                    row->setText(r.value(QStringLiteral("title")).toString());
                },
                std::numeric_limits<qsizetype>::max(), keyOf);
        };
        const auto shown = [&] {
            QStringList texts;
            for (QLabel* row : rows.rows())
                texts.append(row->text());
            return texts;
        };
        sync({record(1), waiting(QStringLiteral("a")), waiting(QStringLiteral("b"))});
        QCOMPARE(shown(), (QStringList{"1", "a", "b"}));
        QLabel* b = rows.row(QStringLiteral("cb"));
        QVERIFY(b);
        // "a" is stored as message 2: a new row under its id; "b" keeps its row.
        sync({record(1), record(2, QStringLiteral("a")), waiting(QStringLiteral("b"))});
        QCOMPARE(shown(), (QStringList{"1", "a", "b"}));
        QCOMPARE(made, 4);
        QCOMPARE(rows.row(QStringLiteral("cb")), b);
        QVERIFY(!rows.row(QStringLiteral("ca")));
    }

    void clearRemovesEveryRowAtOnce() {
        Page page;
        page.sync(records({1, 2}));
        QPointer<QLineEdit> one = page.rows.row(1);
        page.rows.clear();
        QVERIFY(!one);
        QCOMPARE(page.rows.size(), 0);
        QCOMPARE(page.column->count(), 2); // header and stretch
        page.sync(records({1}));
        QCOMPARE(page.made, 3);
    }
};

QTEST_MAIN(KeyedRowsTest)
#include "keyed_rows_test.moc"
