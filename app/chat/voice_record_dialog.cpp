/*
 * Builds the voice message window and paints it from a state passed in from outside. The
 * constructor lays out the widgets, wires the four buttons to signals and calls showState() once
 * with a default state. After that the window decides nothing by itself: a press goes out as a
 * signal, and the texts and buttons change when the next showState() call rewrites them from the
 * given state.
 */
#include "chat/voice_record_dialog.h"

#include "ui/line_icon.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

namespace {

constexpr int kContentWidth = 380;
constexpr int kMicrophoneSize = 48;

// A microphone: filled red while recording, an outline in grey otherwise.
QPixmap microphone(bool recording) {
    // Two pixels per logical unit keep the drawing sharp on dense screens: the buffer is 96 by 96
    // pixels, while the coordinates below still run from 0 to 48.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(kMicrophoneSize, kMicrophoneSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = recording ? theme::kError : theme::kMutedText;
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(recording ? QBrush(color) : Qt::NoBrush);
    painter.drawRoundedRect(QRectF(17, 6, 14, 24), 7, 7);
    painter.setBrush(Qt::NoBrush);
    QPainterPath cup;
    // Both control points lie at y 37, so the curve's lowest point is at 0.25 * 22 + 0.75 * 37 =
    // 33.25, where the 3-wide stroke meets the stem that starts at 34.
    cup.moveTo(11, 22);
    cup.cubicTo(11, 37, 37, 37, 37, 22);
    painter.drawPath(cup);
    painter.drawLine(QPointF(24, 34), QPointF(24, 42));
    painter.drawLine(QPointF(17, 42), QPointF(31, 42));
    return pixmap;
}

QPushButton* button(const QString& role, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(role);
    b->setAccessibleName(text);
    return b;
}

} // namespace

VoiceRecordDialog::VoiceRecordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("voiceRecordDialog"));
    setWindowTitle(QStringLiteral("语音消息"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    m_microphone = new QLabel(this);
    m_microphone->setObjectName(QStringLiteral("voiceMicrophone"));
    m_microphone->setAlignment(Qt::AlignCenter);
    column->addWidget(m_microphone);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("voiceCounter"));
    m_counter->setAlignment(Qt::AlignCenter);
    theme::setTextStyle(m_counter, theme::TextStyle::TitleMedium);
    column->addWidget(m_counter);
    auto* hint =
        new QLabel(QStringLiteral("点击开始才使用麦克风，录音完成后可试听，确认后发送。"), this);
    hint->setWordWrap(true);
    hint->setFixedWidth(kContentWidth);
    column->addWidget(hint);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("voiceError"));
    // Plain text shows an error message literally, even when it contains characters that look like
    // markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    theme::setRole(m_error, "error");
    column->addWidget(m_error);
    m_listen = button(QStringLiteral("voiceListenButton"), QStringLiteral("试听"), this);
    m_listen->setIcon(lineIcon(LineIcon::Play, theme::kPrimary));
    m_listen->setFlat(true);
    column->addWidget(m_listen, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = button(QStringLiteral("voiceCancelButton"), QStringLiteral("取消"), this);
    m_record = button(QStringLiteral("voiceRecordButton"), QStringLiteral("开始录音"), this);
    m_send = button(QStringLiteral("voiceSendButton"), QStringLiteral("发送语音"), this);
    m_record->setDefault(true);
    m_send->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_record);
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &VoiceRecordDialog::cancelPressed);
    connect(m_record, &QPushButton::clicked, this, &VoiceRecordDialog::recordPressed);
    connect(m_listen, &QPushButton::clicked, this, &VoiceRecordDialog::listenPressed);
    connect(m_send, &QPushButton::clicked, this, &VoiceRecordDialog::sendPressed);
    // A default state gives the opening view: "0 / 60秒", the start button, and no listen or send
    // button.
    showState({});
}

void VoiceRecordDialog::showState(const VoiceDialogState& state) {
    m_microphone->setPixmap(microphone(state.recording));
    m_counter->setText(QStringLiteral("%1 / %2秒").arg(state.seconds).arg(kLimitSeconds));
    m_error->setVisible(state.error.has_value());
    m_error->setText(state.error.value_or(QString()));
    // recordedPath picks the set of buttons: without it the record button shows, with it listen
    // and send do.
    const bool recorded = state.recordedPath.has_value();
    m_listen->setVisible(recorded);
    m_listen->setEnabled(!state.busy);
    // Cancel is held back too, so a press cannot overlap a start or stop still running.
    m_cancel->setEnabled(!state.busy);
    // After a recording is finished no new one is offered: only listen or send.
    m_record->setVisible(!recorded);
    m_record->setEnabled(!state.busy);
    const QString recordText =
        state.recording ? QStringLiteral("结束录音") : QStringLiteral("开始录音");
    m_record->setText(recordText);
    // button() set this name just once, from the first label, so it has to follow the text here.
    m_record->setAccessibleName(recordText);
    m_send->setVisible(recorded);
    m_send->setEnabled(!state.busy);
}

} // namespace yvn
