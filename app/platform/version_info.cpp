/*
 * Splits the build's stamp at the plus sign; without one, the whole stamp is the version and the
 * build number is empty.
 */
#include "platform/version_info.h"

namespace yvn {

namespace {
const QString kStamp = QStringLiteral(YVN_APP_VERSION);
}

QString BuiltInVersionInfo::version() const {
    return kStamp.section(QLatin1Char('+'), 0, 0);
}

QString BuiltInVersionInfo::buildNumber() const {
    return kStamp.section(QLatin1Char('+'), 1, 1);
}

} // namespace yvn
