/*
 * Builds the widget for a message's attachment and binds its load, save and play callbacks to the
 * page state, so the widget holds no reference to that state.
 */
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
            // The widget may ask for a load after the state is gone; the exception ends that load,
            // where an empty object would pass for an answer.
            if (!alive)
                throw SupersededRequest();
            return alive->_loadAttachment(std::move(id));
        },
        state._quietStarterTaking<const QJsonObject&>(
            [](HomePageState& s, const QJsonObject& attachment) {
                return s._saveAttachment(attachment);
            }),
        state._quietStarterTaking<const QJsonObject&>(
            [](HomePageState& s, const QJsonObject& attachment) {
                return s._playVoice(attachment);
            }),
        parent);
}

} // namespace yvn
