#include "backend/server_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

ServerSettingsDialog::ServerSettingsDialog(const QString& address, QWidget* parent)
    : QDialog(parent), m_field(new QLineEdit(address, this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this)),
      m_save(new QPushButton(QStringLiteral("保存"), this)) {
    setObjectName(QStringLiteral("serverSettingsDialog"));
    setWindowTitle(QStringLiteral("服务端地址"));
    setModal(true);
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

QString ServerSettingsDialog::address() const {
    return m_field->text();
}

void ServerSettingsDialog::setBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_field->setReadOnly(busy);
}

} // namespace yvn
