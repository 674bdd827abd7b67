#pragma once

// One registration function per endpoint group; registerAllRoutes calls each once, for the
// server at start and for the fuzz target of the routing.
// The second half of the contract (chat, quotes, orders, workbench, account management) adds
// its groups here the same way.

namespace yvn::dev {

class Router;
struct ServerContext;

void registerAppInfoRoutes(Router& router, ServerContext& context);  // /health, /app/version
void registerLegalRoutes(Router& router, ServerContext& context);    // documents, privacy notice
void registerAccountRoutes(Router& router, ServerContext& context);  // login, register, reset, ...
void registerServiceRoutes(Router& router, ServerContext& context);  // /services
void registerContentRoutes(Router& router, ServerContext& context);  // /content (policies)
void registerLocationRoutes(Router& router, ServerContext& context); // /location/city
void registerReminderRoutes(Router& router, ServerContext& context); // policy reminders
void registerQuoteRoutes(Router& router, ServerContext& context);    // /quotes
void registerOrderRoutes(Router& router, ServerContext& context);    // /orders, order complaints
void registerAssignmentRoutes(Router& router, ServerContext& context); // /provider/assignments
// GET /provider/services until the workbench's routes replace it.
void registerConversationRoutes(Router& router, ServerContext& context); // /conversations
// Messages, hiding, and the realtime "sync" frame.
void registerMessageRoutes(Router& router, ServerContext& context);
void registerChatModerationRoutes(Router& router, ServerContext& context); // reports, blocks
void registerAttachmentRoutes(Router& router, ServerContext& context);     // chat attachments
// The institution owner's services, profile, location and qualification.
void registerProviderSettingsRoutes(Router& router, ServerContext& context);
// With --approve-all, stands in for the operator: approves what waits for review.
void approvePendingReviews(const ServerContext& context);
void registerProviderStaffRoutes(Router& router, ServerContext& context); // /provider/staff
// sessions, blocks, privacy requests, reports and appeals, deactivation
void registerAccountManagementRoutes(Router& router, ServerContext& context);

// Every group above, in the order the server serves them.
void registerAllRoutes(Router& router, ServerContext& context);

} // namespace yvn::dev
