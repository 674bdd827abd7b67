// Qt's own texts speak Chinese like the rest of the program: the menu a user opens on the
// login page's account field lists Chinese entries only.
#include "gui_driver.h"
#include "shell/app_entry.h"
#include "shell/qt_translations.h"
#include "test_backend.h"
#include "test_platform.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace yvn;
using namespace yvn::test;

namespace {

// What the user reads of a menu entry: without the mnemonic ("(&C)") and the shortcut
// ("\tCtrl+C"), which name keys, not words.
QString readableText(const QAction* action) {
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return text.remove(QLatin1Char('&')).trimmed();
}

} // namespace

class QtTranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void catalogIsWhereTheProgramLooks() {
        QVERIFY2(QFileInfo::exists(qtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm")),
                 qPrintable(qtTranslationsFolder()));
    }

    void accountFieldMenuIsChinese() {
        TestPlatform platform;
        TestBackend backend;
        QVERIFY(backend.start());
        backend.serveHealth(16);
        LaunchAddress launch(backend.baseUrl());
        std::unique_ptr<QWidget> root(createRootView());
        root->resize(1200, 860);
        root->show();
        QLineEdit* account = nullptr;
        QTRY_VERIFY((account = visibleChild<QLineEdit>(root.get(), "usernameEdit")));
        QVERIFY(click(account));
        typeText(account, QStringLiteral("demo_customer"));
        account->selectAll();

        // The offscreen platform turns no right click into a context menu request; send the
        // one the window system sends for it.
        const QPoint at = account->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, account->mapToGlobal(at));
        QApplication::sendEvent(account, &request);
        QMenu* menu = nullptr;
        QTRY_VERIFY((menu = openDialog<QMenu>()));

        QStringList entries;
        for (const QAction* action : menu->actions())
            if (!action->isSeparator())
                entries << readableText(action);
        QVERIFY2(entries.contains(QStringLiteral("复制")), qPrintable(entries.join(" | ")));
        QVERIFY2(entries.contains(QStringLiteral("粘贴")), qPrintable(entries.join(" | ")));
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (const QString& entry : std::as_const(entries))
            QVERIFY2(!entry.contains(latin), qPrintable(entry));
        menu->close();
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "qt_translations_test.moc"
