// A customer sends a picture and a voice message through the development backend; the
// institution's owner, in a second program state, opens the picture, saves it, and plays the
// voice message.
#include "../attachments/attachment_test_support.h"
#include "audio_test_main.h"
#include "chat/attachment_rules.h"
#include "chat/chat_attachment.h"
#include "chat/chat_view.h"
#include "chat/conversation_card.h"
#include "chat/conversations_view.h"
#include "chat/image_zoom_dialog.h"
#include "chat/message_list_view.h"
#include "chat/message_row.h"
#include "chat/voice_record_dialog.h"
#include "gui_driver.h"
#include "local_dev_server.h"
#include "devices/media_audio_player.h"
#include "devices/wav_audio_recorder.h"
#include "shell/page_frame.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace yvn;
using namespace yvn::test;

namespace {

// Writes the login fields into the state directly, without a login page, then waits in three
// stages: boot up to 15 seconds, the token with the login finished up to 15, the realtime socket
// up to 10. A stage that times out gives false. The socket is part of the result because the owner
// has to hear of messages the customer sends later.
bool logIn(HomePageState& state, const QString& username, const QString& password) {
    if (!QTest::qWaitFor([&] { return !state._booting; }, 15000))
        return false;
    state._username->setText(username);
    state._password->setText(password);
    state._termsAccepted = state._privacyConfirmed = true;
    state._startQuietly(state._login());
    return QTest::qWaitFor([&] { return state._token && !state._loggingIn; }, 15000) &&
           QTest::qWaitFor([&] { return state._realtimeSocket != nullptr; }, 10000);
}

// The attachment views of the open chat, in message order.
QList<ChatAttachment*> attachmentsOf(ChatView* chat) {
    // Rows without an attachment are skipped, so an index counts attachments and not rows: with
    // the picture sent first and the voice message second, [0] is the picture and [1] the voice
    // message, even if text rows stood between them.
    QList<ChatAttachment*> views;
    for (MessageRow* row : chat->messageList()->rows())
        if (auto* view = row->findChild<ChatAttachment*>())
            views << view;
    return views;
}

} // namespace

// One long slot whose steps build on each other: a failed check returns from it at once, so
// nothing later runs on a half-finished conversation.
class AttachmentFlow : public QObject {
    Q_OBJECT
private slots:
    void pictureAndVoiceTravelToTheInstitution() {
        // Locals are destroyed in reverse order, so the frames go before the states they refer to,
        // and the states before the launch address, the platform and the server. Keep this order
        // when adding objects.
        LocalDevServer server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        TestPlatform platform;
        // Shared with the platform, so the test can still set the next answer and read the
        // recorded titles after handing it over.
        auto dialogs = std::make_shared<ScriptedFileDialogs>();
        Platform::instance().fileDialogs = dialogs;
        // Both factories are in place before the first state is constructed, so neither state can
        // meet a different recorder or player.
        Platform::instance().audioRecorderFactory = [] {
            return std::make_unique<WavAudioRecorder>();
        };
        Platform::instance().audioPlayerFactory = [] {
            return std::make_unique<MediaAudioPlayer>();
        };
        LaunchAddress launch(server.baseUrl());

        HomePageState owner;
        QVERIFY(logIn(owner, "vendor_demo", "Vendor-Demo-2025"));
        // Both states share this machine's store: the customer's starts without a session.
        platform.credentials->entries.clear();
        HomePageState customer;
        QVERIFY(logIn(customer, "demo_customer", "Yorvane-Demo-2025"));
        PageFrame customerFrame(customer);
        customerFrame.resize(1000, 860);
        customerFrame.show();
        PageFrame ownerFrame(owner);
        ownerFrame.resize(1000, 860);
        ownerFrame.show();

        // The customer's consultation (reached from the hall's "咨询报价").
        customer._start(customer._startConversation("vendor_demo"));
        ChatView* chat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chat = visibleChild<ChatView>(&customerFrame)), 10000);

        // "发送图片": the picture chosen in the file dialog is sent and shown.
        const QByteArray picture = pngBytes(320, 200);
        const QString picturePath = platform.dir.filePath("营业执照.png");
        QFile out(picturePath);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(picture) == picture.size());
        // Closing flushes the buffered bytes to disk before the program opens the file by its
        // path.
        out.close();
        // Set before the click, since the scripted dialog answers as soon as it is asked.
        dialogs->openAnswer = picturePath;
        QVERIFY(click(visibleChild<QToolButton>(chat, "pictureButton")));
        QTRY_COMPARE_WITH_TIMEOUT(attachmentsOf(chat).size(), 1, 10000);
        QCOMPARE(dialogs->openTitles, QStringList{"发送图片"});
        QTRY_VERIFY(visibleChild<QToolButton>(chat, "pictureButton")->isEnabled());

        // "录制语音": two seconds from the microphone, then "发送语音".
        QVERIFY(click(visibleChild<QToolButton>(chat, "voiceButton")));
        VoiceRecordDialog* voice = nullptr;
        QTRY_VERIFY((voice = openDialog<VoiceRecordDialog>()));
        // The same button starts and stops the recording; the second click comes once the counter
        // shows two seconds.
        QVERIFY(click(voice->findChild<QPushButton*>("voiceRecordButton")));
        QTRY_COMPARE_WITH_TIMEOUT(voice->findChild<QLabel*>("voiceCounter")->text(),
                                  QStringLiteral("2 / 60秒"), 5000);
        QVERIFY(click(voice->findChild<QPushButton*>("voiceRecordButton")));
        QPushButton* send = nullptr;
        // findChild also returns hidden widgets, so visibility is checked as well as the enabled
        // state.
        QTRY_VERIFY((send = voice->findChild<QPushButton*>("voiceSendButton")) &&
                    send->isVisible() && send->isEnabled());
        QVERIFY(click(send));
        QTRY_COMPARE_WITH_TIMEOUT(attachmentsOf(chat).size(), 2, 10000);
        QCOMPARE(attachmentsOf(chat)[1]->attachment().value("kind").toString(),
                 QStringLiteral("voice"));
        // The server reads the length from the WAV header (the null source runs a little
        // ahead of the clock, so only its order is certain).
        const int duration = attachmentsOf(chat)[1]->attachment().value("duration_seconds").toInt();
        // At least 2, because the recording was stopped after the counter reached two seconds. The
        // value is used again for the owner's play button: 3 would have to read "播放语音 · 3秒".
        QVERIFY2(duration >= 2 && duration <= 6, qPrintable(QString::number(duration)));

        // The owner opens the conversation from the message list.
        QVERIFY(click(visibleChild<QAbstractButton>(&ownerFrame, "navMessages")));
        ConversationsView* list = nullptr;
        QTRY_VERIFY((list = visibleChild<ConversationsView>(&ownerFrame)));
        ConversationCard* card = nullptr;
        // The card is looked up afresh on each try, and an empty list counts as not yet. The voice
        // message was sent last, so its preview text shows that both messages have reached the
        // owner.
        QTRY_VERIFY_WITH_TIMEOUT(
            (card = list->cards().isEmpty() ? nullptr : list->cards().first()) &&
                card->conversation().value("last_message").toString() == "[语音]",
            10000);
        QVERIFY(click(card));
        ChatView* ownerChat = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((ownerChat = visibleChild<ChatView>(&ownerFrame)), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(attachmentsOf(ownerChat).size(), 2, 10000);

        // The picture: preview, zoom, "保存图片" into the chosen folder.
        ChatAttachment* image = attachmentsOf(ownerChat)[0];
        QPushButton* preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = visibleChild<QPushButton>(image, "attachmentPicture")),
                                 10000);
        QCOMPARE(image->image().size(), QSize(320, 200));
        QVERIFY(click(preview));
        ImageZoomDialog* zoom = nullptr;
        QTRY_VERIFY((zoom = openDialog<ImageZoomDialog>()));
        // A separate folder, because the source picture has the same name in the parent folder and
        // would otherwise satisfy the check for the saved file.
        QDir saveFolder(platform.dir.filePath("saved"));
        QVERIFY(saveFolder.mkpath("."));
        dialogs->saveFolder = saveFolder.path();
        QVERIFY(click(zoom->findChild<QPushButton*>("saveImageButton")));
        QTRY_VERIFY(QFileInfo::exists(saveFolder.filePath("营业执照.png")));
        QFile saved(saveFolder.filePath("营业执照.png"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), picture);
        QVERIFY(click(zoom->findChild<QPushButton*>("closeImageButton")));
        QTRY_VERIFY(!openDialog<ImageZoomDialog>());

        // The voice message plays from the owner's temporary folder.
        ChatAttachment* recording = attachmentsOf(ownerChat)[1];
        QCOMPARE(visibleChild<QPushButton>(recording, "attachmentPlayVoice")->text(),
                 QStringLiteral("播放语音 · %1秒").arg(duration));
        QVERIFY(click(visibleChild<QPushButton>(recording, "attachmentPlayVoice")));
        // The player pointer is tested first, as it may still be null while the click is being
        // handled.
        QTRY_VERIFY_WITH_TIMEOUT(owner._player && owner._player->isPlaying(), 10000);
        const QString copy = *owner._temporaryMediaDir + QLatin1Char('/') +
                             attachmentIdText(recording->attachment().value("id")) + ".wav";
        // A file that cannot be opened yields empty bytes, so a missing copy is judged by the same
        // check as a damaged one.
        QVERIFY(wavInfo([&] {
                    QFile file(copy);
                    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                }())
                    .valid);
        QVERIFY(click(visibleChild<QToolButton>(ownerChat, "stopPlaybackButton")));
        QTRY_VERIFY(!owner._player->isPlaying());
    }
};

YVN_AUDIO_TEST_MAIN(AttachmentFlow)
#include "attachment_flow.moc"
