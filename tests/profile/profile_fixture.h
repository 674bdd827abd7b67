#pragma once

#include "../account/account_test_support.h"
#include "gui_driver.h"
#include "shell/home_page.h"
#include "ui/notice_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace yvn::test {

// The whole page with a restored customer session against the test backend, showing the
// settings module of "我的".
struct ProfileFixture {
    TestPlatform platform;
    TestBackend backend;
    std::unique_ptr<LaunchAddress> launch;
    std::unique_ptr<HomePage> page;

    ProfileFixture() {
        backend.start();
        backend.serveHealth(16);
        serveAccount(backend, "tok-1");
        platform.credentials->entries.insert(launcherKey(), "tok-1");
        launch = std::make_unique<LaunchAddress>(backend.baseUrl());
    }

    // Starts up and opens the settings of the personal page as a user would.
    bool openSettings() {
        page = std::make_unique<HomePage>();
        page->resize(1100, 800);
        page->show();
        if (!QTest::qWaitFor([this] { return !state()._booting && state()._token; }, 10000))
            return false;
        QAbstractButton* nav = nullptr;
        if (!QTest::qWaitFor([&] { return (nav = visible<QAbstractButton>("navAccount")); },
                             5000) ||
            !click(nav))
            return false;
        QAbstractButton* settings = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    settings = visible<QAbstractButton>("moduleMenuEntry_1");
                    return settings != nullptr;
                },
                5000))
            return false;
        return click(settings) &&
               QTest::qWaitFor([this] { return visible("settingsModule") != nullptr; }, 5000);
    }

    HomePageState& state() const { return *page->state(); }
    // The notice the user sees, on whichever window it shows.
    QString bar() const {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* shown = qobject_cast<NoticeBar*>(widget); shown && shown->isVisible())
                return shown->text();
        return QString();
    }
    template <typename T = QWidget> T* visible(const QString& name) const {
        for (T* widget : page->findChildren<T*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // Taps a settings row and waits for the dialog it opens.
    QDialog* openDialog(const QString& row, const QString& dialog) {
        auto* button = visible<QAbstractButton>(row);
        if (!button || !click(button))
            return nullptr;
        QDialog* shown = nullptr;
        (void)QTest::qWaitFor([&] { return (shown = visibleDialog(dialog)) != nullptr; }, 5000);
        return shown;
    }
};

inline QStringList rowTitles(QDialog* dialog) {
    QStringList titles;
    for (QFrame* row : dialog->findChildren<QFrame*>("accountListRow"))
        titles << row->findChild<QLabel*>("rowTitle")->text();
    return titles;
}

inline QStringList rowSubtitles(QDialog* dialog) {
    QStringList subtitles;
    for (QFrame* row : dialog->findChildren<QFrame*>("accountListRow"))
        subtitles << row->findChild<QLabel*>("rowSubtitle")->text();
    return subtitles;
}

// Types like a user, key by key; text beyond ASCII arrives committed by the input method.
inline void typeKeys(QWidget* field, const QString& text) {
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(field, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

inline void typeInto(QWidget* parent, const QString& name, const QString& text) {
    auto* edit = parent->findChild<QLineEdit*>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->selectAll();
    typeKeys(edit, text);
}

// Writes the note of the required-note dialog and submits it.
inline void submitNote(const QString& expectedTitle, const QString& note) {
    QDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = visibleDialog("controlNoteDialog")));
    QCOMPARE(dialog->findChild<QLabel*>("controlNoteTitle")->text(), expectedTitle);
    typeKeys(dialog->findChild<QPlainTextEdit*>("controlNoteEdit"), note);
    clickIn(dialog, "controlNoteSubmit");
}

} // namespace yvn::test
