#include "chat/chat_attachment_view.h"

#include "base/request_errors.h"
#include "chat/chat_attachment.h"
#include "state/home_page_state.h"

namespace yvn {

QWidget* chatAttachmentView(HomePageState& state, const QJsonObject& message, QWidget* parent) {
    QPointer<HomePageState> alive = state._alive();
    return new ChatAttachment(
        message.value(QStringLiteral("attachment")).toObject(),
        [alive](QString id) -> QCoro::Task<QJsonObject> {
            if (!alive)
                throw SupersededRequest();
            return alive->_loadAttachment(std::move(id));
        },
        [alive](const QJsonObject& attachment) {
            if (alive)
                alive->_startQuietly(alive->_saveAttachment(attachment));
        },
        [alive](const QJsonObject& attachment) {
            if (alive)
                alive->_startQuietly(alive->_playVoice(attachment));
        },
        parent);
}

} // namespace yvn
