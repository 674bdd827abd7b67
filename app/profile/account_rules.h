#pragma once

#include "app_export.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace yvn {

// The labels and small rules of the account dialogs, kept apart from the views so they
// can be checked without a screen.

// The four kinds of personal-data requests, in the order their buttons appear.
YVN_APP_EXPORT const QStringList& privacyRequestTypes();
// "查阅 / 复制" … for the list; an unknown type shows as sent.
YVN_APP_EXPORT QString privacyRequestTypeLabel(const QString& type);
// "查阅 / 复制", "更正资料", "删除申请", "注销申请" for the buttons that file them.
YVN_APP_EXPORT QString privacyRequestButtonLabel(const QString& type);
// The operator notice of the personal-data dialog, one line each; an unset e-mail or phone
// leaves its line out rather than show an empty or invented contact.
YVN_APP_EXPORT QStringList operatorNoticeLines(const QString& email, const QString& phone);
// An appeal is open only against an answered ("closed") report not appealed yet.
YVN_APP_EXPORT bool reportCanBeAppealed(const QJsonObject& report);
// A field's value as a text: texts as they are, numbers without a fraction, null as empty.
YVN_APP_EXPORT QString recordText(const QJsonValue& value);
// The new password of the password dialog: at least 12 UTF-16 units, untrimmed, and the
// confirmation identical.
YVN_APP_EXPORT bool acceptableNewPassword(const QString& fresh, const QString& confirmation);

} // namespace yvn
