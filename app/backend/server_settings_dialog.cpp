#include "backend/server_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>

namespace yvn {

namespace {

// A clear layer over the window the dialog was opened from. A modal dialog never hears of
// a click on the window it blocks, so the dialog stays modeless and this layer takes the
// mouse instead: the window below cannot be used, and a click on it counts as "取消".
class OutsideClickLayer : public QWidget {
public:
    OutsideClickLayer(QWidget* window, std::function<void()> onClick)
        : QWidget(window), m_onClick(std::move(onClick)) {
        setObjectName(QStringLiteral("dialogOutside"));
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (m_onClick)
            m_onClick();
    }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

ServerSettingsDialog::ServerSettingsDialog(const QString& address, QWidget* parent)
    : QDialog(parent), m_field(new QLineEdit(address, this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this)),
      m_save(new QPushButton(QStringLiteral("保存"), this)) {
    setObjectName(QStringLiteral("serverSettingsDialog"));
    // The program's, not the session's: changing the server ends the session while this stays
    // open to finish the change.
    setProperty("outlivesSession", true);
    setWindowTitle(QStringLiteral("服务端地址"));
    // Modeless on purpose, see OutsideClickLayer; the layer keeps the window below out of
    // reach while the dialog is open.
    setWindowModality(Qt::NonModal);
    setMinimumWidth(420);

    auto* label = new QLabel(QStringLiteral("API 根地址"), this);
    label->setBuddy(m_field);
    m_field->setObjectName(QStringLiteral("apiAddressField"));
    m_field->setAccessibleName(QStringLiteral("API 根地址"));
    m_field->setPlaceholderText(QStringLiteral("http://127.0.0.1:8000"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setProperty("filled", true);
    m_save->setDefault(true);

    // "取消" then "保存" at the right on every platform; a button box would reorder them.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { emit saveRequested(this->address()); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_field);
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

void ServerSettingsDialog::showEvent(QShowEvent* event) {
    if (QWidget* below = parentWidget(); below && !m_outside) {
        m_outside = new OutsideClickLayer(below->window(), [this] {
            // Like "取消", and only while "取消" may be pressed.
            if (m_cancel->isEnabled())
                reject();
        });
        m_outside->show();
        m_outside->raise();
    }
    QDialog::showEvent(event);
}

void ServerSettingsDialog::hideEvent(QHideEvent* event) {
    // Later: the click that closes the dialog is still being delivered to the layer.
    if (m_outside) {
        m_outside->hide();
        m_outside->deleteLater();
        m_outside = nullptr;
    }
    QDialog::hideEvent(event);
}

QString ServerSettingsDialog::address() const {
    return m_field->text();
}

void ServerSettingsDialog::setBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_field->setReadOnly(busy);
}

} // namespace yvn
