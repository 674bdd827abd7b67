#pragma once

#include "app_export.h"

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QPushButton;

namespace yvn {

// What the voice dialog shows; the recording logic owns it and hands it over on each change.
struct VoiceDialogState {
    bool recording = false;
    bool busy = false; // a start or stop is running
    int seconds = 0;
    std::optional<QString> recordedPath;
    std::optional<QString> error;
};

// "语音消息": the microphone, the counter "<n> / 60秒", the hint, the error line, "试听" once
// something was recorded, and "取消" with "开始录音"/"结束录音" or "发送语音".
class YVN_APP_EXPORT VoiceRecordDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kLimitSeconds = 60;

    explicit VoiceRecordDialog(QWidget* parent = nullptr);
    void showState(const VoiceDialogState& state);

signals:
    void cancelPressed();
    void recordPressed(); // start or stop, whichever the button offers
    void listenPressed();
    void sendPressed();

private:
    QLabel* m_microphone = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_listen = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_record = nullptr;
    QPushButton* m_send = nullptr;
};

} // namespace yvn
