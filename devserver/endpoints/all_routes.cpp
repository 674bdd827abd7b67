/*
 * Hands one Router and one ServerContext to the registration function of each endpoint group in
 * turn, so the API is put together in a single call.
 */
#include "endpoints/endpoints.h"

namespace yvn::dev {

// A new endpoint group needs its own line here. Handlers may keep the context by reference, as the
// account routes do, so it must outlive the router.
void registerAllRoutes(Router& router, ServerContext& context) {
    registerAppInfoRoutes(router, context);
    registerLegalRoutes(router, context);
    registerAccountRoutes(router, context);
    registerServiceRoutes(router, context);
    registerContentRoutes(router, context);
    registerLocationRoutes(router, context);
    registerReminderRoutes(router, context);
    registerQuoteRoutes(router, context);
    registerOrderRoutes(router, context);
    registerAssignmentRoutes(router, context);
    registerConversationRoutes(router, context);
    registerMessageRoutes(router, context);
    registerChatModerationRoutes(router, context);
    registerAttachmentRoutes(router, context);
    registerProviderSettingsRoutes(router, context);
    registerProviderStaffRoutes(router, context);
    registerAccountManagementRoutes(router, context);
}

} // namespace yvn::dev
