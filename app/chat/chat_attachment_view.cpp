#include "chat/chat_attachment_view.h"

#include <QLabel>

namespace yvn {

QWidget* chatAttachmentView(HomePageState& state, const QJsonObject& message, QWidget* parent) {
    Q_UNUSED(state);
    const QJsonObject attachment = message.value(QStringLiteral("attachment")).toObject();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("attachmentName"));
    // A peer chose this name: plain text only.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(attachment.value(QStringLiteral("filename")).toString());
    return label;
}

} // namespace yvn
