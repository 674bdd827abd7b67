#include "platform/standard_components.h"

#include "platform/keychain_credential_store.h"
#include "platform/platform.h"

namespace yvn {

bool registerStandardComponent(const QString& name) {
    auto& platform = Platform::instance();
    if (name == QLatin1String("secure_credential_store")) {
        platform.credentialStore = std::make_shared<KeychainCredentialStore>();
        return true;
    }
    return false;
}

} // namespace yvn
