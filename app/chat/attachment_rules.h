#pragma once

// Pure rules of chat attachments: how records read, and what a peer's text may become on
// this computer.

#include "app_export.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace yvn {

inline constexpr int kAttachmentCacheSize = 12;

// The attachment id as text: whole numbers in decimal, texts as they are.
YVN_APP_EXPORT QString attachmentIdText(const QJsonValue& id);
// Only a plain decimal number is used in a request path or a file name.
YVN_APP_EXPORT bool isPlainAttachmentId(const QString& id);

// "<filename> · <KB>KB", KB rounded up (0 without a size).
YVN_APP_EXPORT QString fileRowLabel(const QJsonObject& attachment);
// "播放语音 · <seconds>秒", seconds rounded up (0 without a duration).
YVN_APP_EXPORT QString voiceButtonLabel(const QJsonObject& attachment);

// The name proposed when saving a peer's file: the last path component without
// \ / : * ? " < > | or control characters, no leading dots, no trailing dots or spaces, no
// reserved device name (CON, NUL, COM1, ...), at most 120 characters; "附件" when nothing is
// left. The save dialog then starts in the chosen folder with nothing that leads out of it.
YVN_APP_EXPORT QString safeAttachmentFileName(const QString& name);

} // namespace yvn
