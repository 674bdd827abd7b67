// The baseline of the start-up figures: an empty Qt Widgets window of the main window's
// size and place. Prints "first-paint" once its first frame has been painted on screen, then
// stays open until it is ended. With --text <line> it shows that line in the middle, so that
// the cost of drawing any text at all (the font database, a CJK face) can be told apart.
// Like the program, it closes itself YVN_HOST_CLOSE_AFTER_MS milliseconds after it was shown.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued, as the host does: the line comes once the whole frame is done.
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::puts("first-paint");
                    std::fflush(stdout);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Pellarin"));
    window.setGeometry(10, 10, 1280, 720);
    const qsizetype textAt = app.arguments().indexOf(QStringLiteral("--text"));
    if (textAt > 0) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(app.arguments().value(textAt + 1)), 0, Qt::AlignCenter);
    }
    FirstPaint watcher;
    window.installEventFilter(&watcher);
    window.show();
    bool closes = false;
    const int closeAfter = qEnvironmentVariableIntValue("YVN_HOST_CLOSE_AFTER_MS", &closes);
    if (closes)
        QTimer::singleShot(closeAfter, &window, &QWidget::close);
    return QApplication::exec();
}
