// A stand-in application library for the host tests: it records, one JSON object per line
// in the file named by YVN_TEST_APP_REPORT, what the host hands it and what its root view
// sees, so the tests can check the host from the application's side.
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <stdexcept>

namespace {

void record(QJsonObject entry) {
    const QString path = qEnvironmentVariable("YVN_TEST_APP_REPORT");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}

class RecordingView : public QWidget {
public:
    RecordingView() { setObjectName(QStringLiteral("recordingView")); }
    ~RecordingView() override { record({{QStringLiteral("event"), QStringLiteral("destroyed")}}); }

protected:
    void showEvent(QShowEvent*) override {
        // Optionally put a window-modal prompt over the main window once it is shown, as the
        // application's own dialogs do.
        if (qEnvironmentVariableIntValue("YVN_TEST_APP_DIALOG") != 1 || m_dialog)
            return;
        m_dialog = new QDialog(window());
        m_dialog->setWindowTitle(QStringLiteral("prompt"));
        m_dialog->resize(200, 100);
        m_dialog->open();
        record({{QStringLiteral("event"), QStringLiteral("dialog")},
                {QStringLiteral("blocksWindow"), m_dialog->isModal()}});
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x17, 0x3B, 0x70));
        QWindow* handle = window()->windowHandle();
        record({{QStringLiteral("event"), QStringLiteral("paint")},
                {QStringLiteral("windowVisible"), window()->isVisible()},
                {QStringLiteral("exposed"), handle && handle->isExposed()},
                {QStringLiteral("width"), width()},
                {QStringLiteral("height"), height()}});
    }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace

extern "C" {

Q_DECL_EXPORT bool yvnRegisterComponent(const char* name) {
    record({{QStringLiteral("event"), QStringLiteral("register")},
            {QStringLiteral("name"), QString::fromUtf8(name)}});
    // YVN_TEST_APP_LACKS=<name>: this application has no such component.
    return qEnvironmentVariable("YVN_TEST_APP_LACKS") != QString::fromUtf8(name);
}

Q_DECL_EXPORT QWidget* yvnCreateRootView(const QStringList* arguments) {
    record({{QStringLiteral("event"), QStringLiteral("create")},
            {QStringLiteral("arguments"), QJsonArray::fromStringList(*arguments)}});
    if (qEnvironmentVariableIntValue("YVN_TEST_APP_NO_VIEW") == 1)
        return nullptr;
    if (qEnvironmentVariableIntValue("YVN_TEST_APP_THROW") == 1)
        throw std::runtime_error("no theme");
    return new RecordingView;
}
}
