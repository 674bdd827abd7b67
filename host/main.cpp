// Minimal host until the desktop host lands.
#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QLibrary library(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app")));
    using CreateRootView = QWidget* (*)(const QStringList*);
    auto create = reinterpret_cast<CreateRootView>(library.resolve("yvnCreateRootView"));
    const QStringList arguments = application.arguments().mid(1);
    QWidget* view = create ? create(&arguments) : nullptr;
    if (!view) {
        std::fputs("Failed to create view controller.\n", stderr);
        return 1;
    }
    view->setWindowTitle(QStringLiteral("Pellarin"));
    view->resize(1280, 720);
    view->show();
    const int code = application.exec();
    delete view;
    return code;
}
