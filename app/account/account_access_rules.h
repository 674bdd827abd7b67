#pragma once

#include "app_export.h"

#include <QString>
#include <QStringList>

namespace yvn {

// The checks of the registration and recovery dialog, apart from its view.

// 3 to 64 letters, digits, "_", "." or "-", after trimming.
YVN_APP_EXPORT bool isValidAccountName(const QString& account);
// Why the new password cannot be sent (empty when it can): the confirmation is compared
// first, then the length of 12 to 256 characters.
YVN_APP_EXPORT QString accessPasswordProblem(const QString& password, const QString& confirmation);
// The kind of identity the dialog starts with: "email" when offered (or nothing is), else
// the first kind the backend offers.
YVN_APP_EXPORT QString initialIdentityKind(const QStringList& offered);
// "邮箱" for e-mail, "手机" for any other kind.
YVN_APP_EXPORT QString identityKindLabel(const QString& kind);

} // namespace yvn
