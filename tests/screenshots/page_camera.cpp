#include "page_camera.h"

#include "shell/home_page.h"
#include "shell/yorvane_app.h"
#include "state/home_page_state.h"
#include "ui/notice_bar.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QProgressBar>
#include <QTest>

namespace yvn::shots {

namespace {

// Dialogs shown over the window, bottom first.
QList<QDialog*> openDialogs() {
    QList<QDialog*> dialogs;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialogs.append(dialog);
    }
    // A dialog opened over another one is its child window.
    std::sort(dialogs.begin(), dialogs.end(), [](QDialog* a, QDialog* b) {
        return b->parentWidget() && b->parentWidget()->window() == a;
    });
    return dialogs;
}

// What is still loading, or nothing.
QString stillLoading(YorvaneApp& window) {
    const HomePageState& state = *window.homePage()->state();
    const std::pair<bool, const char*> lists[] = {
        {state._booting, "the start"},           {state._servicesLoading, "the services"},
        {state._contentLoading, "the policies"}, {state._ordersLoading, "the orders"},
        {state._quotesLoading, "the quotes"},    {state._sendingAttachment, "an attachment"}};
    for (const auto& [loading, what] : lists) {
        if (loading)
            return QString::fromLatin1(what);
    }
    QList<QWidget*> windows{&window};
    for (QDialog* dialog : openDialogs())
        windows.append(dialog);
    for (QWidget* top : windows) {
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (child->isVisible() && (qobject_cast<QProgressBar*>(child) ||
                                       child->objectName().contains(QLatin1String("Spinner"))))
                return child->objectName();
        }
    }
    NoticeBar* notice = window.homePage()->noticeBar();
    return notice && notice->isVisible() ? QStringLiteral("the notice bar") : QString();
}

} // namespace

QString waitUntilSettled(YorvaneApp& window, int timeoutMs) {
    // Twice: the end of one load may start the next (a list, then the pictures in it). The
    // second wait ends at a settled moment too: the page polls its lists every few seconds, so
    // looking once after the pause could meet a refresh that has just begun.
    const auto settled = [&] { return stillLoading(window).isEmpty(); };
    if (!QTest::qWaitFor(settled, timeoutMs))
        return stillLoading(window);
    QTest::qWait(700);
    return QTest::qWaitFor(settled, timeoutMs) ? QString() : stillLoading(window);
}

QImage picture(YorvaneApp& window) {
    QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter painter(&image);
    const QPoint origin = window.geometry().topLeft();
    for (QDialog* dialog : openDialogs()) {
        const QRect place = dialog->geometry().translated(-origin);
        // A sheet leaves the page visible around it, dimmed as a modal window does.
        if (!place.contains(QRect(QPoint(0, 0), window.size())))
            painter.fillRect(image.rect(), QColor(0, 0, 0, 90));
        painter.drawPixmap(place.topLeft(), dialog->grab());
    }
    painter.end();
    return image;
}

} // namespace yvn::shots
