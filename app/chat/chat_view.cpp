/*
 * Lays out the page of the open conversation and keeps it in step with the state. The constructor
 * builds the widgets once, from the quotes button down to the composer, and wires their signals to
 * operations of `HomePageState`; the view itself stores no messages. Afterwards the state's
 * `changed` signal leads to `refresh`, which reads the active conversation, its messages, its
 * pending bubbles and the attachment flag and hands them to the widgets. `_chatPage` creates such
 * a page for the state and connects file and picture input to it.
 */
#include "chat/chat_view.h"

#include "chat/chat_file_drops.h"
#include "chat/chat_rules.h"
#include "chat/composer_edit.h"
#include "chat/message_list_view.h"
#include "platform/audio_player.h"
#include "state/home_page_state.h"
#include "ui/elided_label.h"
#include "ui/line_icon.h"
#include "ui/text_controller.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

namespace yvn {

namespace {

// A flat button with a line icon; its text is the tooltip and the screen reader's name also
// where only the icon shows.
QToolButton* toolButton(const QString& role, const QString& text, LineIcon icon, QWidget* parent,
                        Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(role);
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setAutoRaise(true);
    button->setIcon(lineIcon(icon, theme::kText));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(style);
    return button;
}

} // namespace

ChatView::ChatView(HomePageState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("chatPage"));
    // The back and stop lambdas copy this handle and test it when the click comes, because the
    // state may be gone by then.
    auto alive = state._alive();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    auto* quotes = new QPushButton(QStringLiteral("报价与确认"), this);
    quotes->setObjectName(QStringLiteral("quotesButton"));
    quotes->setAccessibleName(quotes->text());
    quotes->setProperty("flat", true);
    quotes->setIcon(lineIcon(LineIcon::PriceChange, theme::kPrimary));
    connect(quotes, &QPushButton::clicked, this, state._starter(&HomePageState::_showQuotesSheet));
    auto* quotesRow = new QHBoxLayout;
    quotesRow->addStretch(1);
    quotesRow->addWidget(quotes);
    column->addLayout(quotesRow);

    auto* header = new QHBoxLayout;
    auto* back = toolButton(QStringLiteral("chatBackButton"), QStringLiteral("返回"),
                            LineIcon::ArrowBack, this, Qt::ToolButtonIconOnly);
    connect(back, &QToolButton::clicked, this, [alive] {
        if (alive)
            alive->_closeConversation();
    });
    // One line, elided: a long name must not widen the page past the window.
    m_title = new ElidedLabel({}, 1, this);
    m_title->setObjectName(QStringLiteral("chatTitle"));
    theme::setTextStyle(m_title, theme::TextStyle::TitleLarge);
    auto* manage = toolButton(QStringLiteral("conversationMenuButton"), QStringLiteral("会话管理"),
                              LineIcon::DotsVertical, this, Qt::ToolButtonIconOnly);
    m_conversationMenu = new QMenu(this);
    m_conversationMenu->setObjectName(QStringLiteral("conversationMenu"));
    QAction* block = m_conversationMenu->addAction(QStringLiteral("屏蔽此用户"));
    block->setObjectName(QStringLiteral("blockUserAction"));
    // The menu belongs to the conversation and has no message to name, so an empty object goes
    // along with the action. The message list below passes a real message to the same method.
    connect(block, &QAction::triggered, this, state._starter([](HomePageState& s) {
        return s._moderateMessage(QJsonObject(), QStringLiteral("block"));
    }));
    connect(manage, &QToolButton::clicked, this, [this, manage] {
        // `popup` returns at once instead of waiting for a choice, so the event loop is not nested
        // here. The point (0, height) is the button's lower left corner, which places the menu
        // right under it.
        m_conversationMenu->popup(manage->mapToGlobal(QPoint(0, manage->height())));
    });
    header->addWidget(back);
    header->addWidget(m_title, 1);
    header->addWidget(manage);
    column->addLayout(header);

    m_empty = new QLabel(QStringLiteral("发送一条消息开始沟通"), this);
    m_empty->setObjectName(QStringLiteral("chatEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    theme::setRole(m_empty, "muted");
    column->addWidget(m_empty, 1);

    // The own-message test below keeps this plain pointer, so like `m_state` it relies on the
    // state outliving the view.
    HomePageState* s = &state;
    m_list = new MessageListView(
        state,
        state._starterTaking<const QJsonObject&, const QString&>(
            [](HomePageState& s, const QJsonObject& message, const QString& action) {
                return s._moderateMessage(message, action);
            }),
        [s](const QJsonObject& message) { return s->_isOwnMessage(message); }, this);
    column->addWidget(m_list, 1);

    auto* tools = new QHBoxLayout;
    auto* quick = toolButton(QStringLiteral("quickReplyButton"), QStringLiteral("快捷回复"),
                             LineIcon::QuickReply, this);
    connect(quick, &QToolButton::clicked, this, state._starter(&HomePageState::_chooseQuickReply));
    tools->addWidget(quick);
    // Picture, file and voice: sent through the attachments' own operations.
    for (const auto& [role, text, icon] :
         {std::tuple{"pictureButton", "发送图片", LineIcon::Picture},
          std::tuple{"fileButton", "发送文件", LineIcon::PaperClip},
          std::tuple{"voiceButton", "录制语音", LineIcon::Microphone}}) {
        // The role is plain ASCII, but the text is Chinese in UTF-8: reading it as Latin-1 would
        // garble the tooltip and the accessible name.
        auto* button = toolButton(QString::fromLatin1(role), QString::fromUtf8(text), icon, this);
        // The order of the table above becomes the order of this list, and the connections below
        // go by index: 0 picture, 1 file, 2 voice. A new entry belongs at the end, or the indexes
        // must change with it.
        m_attachmentButtons.append(button);
        tools->addWidget(button);
    }
    // Picture and file share one operation; the extra argument tells them apart, true for a
    // picture and false for a file.
    connect(m_attachmentButtons[0], &QToolButton::clicked, this,
            state._starter(&HomePageState::_pickChatAttachment, true));
    connect(m_attachmentButtons[1], &QToolButton::clicked, this,
            state._starter(&HomePageState::_pickChatAttachment, false));
    connect(m_attachmentButtons[2], &QToolButton::clicked, this,
            state._starter(&HomePageState::_recordVoice));
    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(QStringLiteral("attachmentSpinner"));
    // A range from 0 to 0 turns the bar into a busy indicator without a percentage, since no
    // progress is tracked here.
    m_spinner->setRange(0, 0);
    m_spinner->setFixedWidth(48);
    m_spinner->setTextVisible(false);
    tools->addWidget(m_spinner);
    tools->addStretch(1);
    auto* stop = toolButton(QStringLiteral("stopPlaybackButton"), QStringLiteral("停止播放"),
                            LineIcon::Stop, this);
    // The player is looked up at the click and not when the page is built, so one that was created
    // or replaced since is the one that stops. Without a player the click does nothing.
    connect(stop, &QToolButton::clicked, this, [alive] {
        if (alive && alive->_player)
            alive->_player->stop();
    });
    tools->addWidget(stop);
    column->addLayout(tools);

    auto* composerRow = new QHBoxLayout;
    // The same callable serves Ctrl+Enter in the composer and the send button, so both ways of
    // sending behave alike.
    auto send = state._quietStarter(&HomePageState::_sendMessage);
    m_composer = new ComposerEdit(send, this);
    // The field is tied to the state's `_message`, the text that `_openConversation` writes to
    // when a refused text comes back.
    TextController::bind(m_composer, state._message);
    auto* sendButton = new QToolButton(this);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setToolTip(QStringLiteral("发送"));
    sendButton->setAccessibleName(QStringLiteral("发送"));
    sendButton->setText(QStringLiteral("发送"));
    sendButton->setIcon(lineIcon(LineIcon::Send, theme::kOnPrimary));
    sendButton->setIconSize(QSize(20, 20));
    sendButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    sendButton->setFixedSize(36, 36);
    connect(sendButton, &QToolButton::clicked, this, send);
    composerRow->addWidget(m_composer, 1);
    // Aligned to the bottom, the button stays beside the last line while the composer grows from
    // one to four lines.
    composerRow->addWidget(sendButton, 0, Qt::AlignBottom);
    column->addLayout(composerRow);

    connect(&state, &HomePageState::changed, this, &ChatView::refresh);
    // The signal covers later changes only, so the first fill is done by hand. It has to stay
    // last: `refresh` uses the title, the list, the buttons and the spinner, whose pointers have
    // no value before they are created above.
    refresh();
}

// Runs on every `changed`, whatever part of the state it was for, so it sets the widgets from the
// current state and does not rely on what they showed before.
void ChatView::refresh() {
    const HomePageState& s = m_state;
    if (!s._activeConversation)
        return; // the page is about to be swapped out; it keeps what it showed
    const QJsonObject& conversation = *s._activeConversation;
    m_title->setText(conversationTitle(conversation, QStringLiteral("会话")));
    const qint64 id = conversation.value(QStringLiteral("id")).toInteger();
    JsonList pending = s._pendingBubbles(id);
    // The hint and the list take the same place, and exactly one of them is visible. A first
    // message still on its way, with 0 stored and 1 pending, already counts and brings up the
    // list.
    m_empty->setVisible(s._messages.isEmpty() && pending.isEmpty());
    m_list->setVisible(!s._messages.isEmpty() || !pending.isEmpty());
    // Moves `pending` away, so the two visibility tests above must come before it.
    m_list->sync(id, s._messages, std::move(pending));
    // All three attachment buttons, voice included, are locked while an attachment is being sent;
    // quick replies and text stay available. `std::as_const` keeps the loop from detaching the
    // list.
    for (QToolButton* button : std::as_const(m_attachmentButtons))
        button->setEnabled(!s._sendingAttachment);
    m_spinner->setVisible(s._sendingAttachment);
}

// The page is created without a parent, so whoever calls this has to put it into a layout or
// otherwise take it over.
QWidget* HomePageState::_chatPage() {
    auto* page = new ChatView(*this);
    ChatFileDrops::install(
        page, {.sendFiles = _starterTaking<QStringList>(&HomePageState::_sendChatFiles),
               .sendPicture = _starterTaking<QImage>(&HomePageState::_pasteChatPicture)});
    return page;
}

} // namespace yvn
