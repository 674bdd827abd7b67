#pragma once

// One registration function per endpoint group; DevServer calls each once at start.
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
void registerConversationRoutes(Router& router, ServerContext& context); // /conversations
// Messages, hiding, and the realtime "sync" frame.
void registerMessageRoutes(Router& router, ServerContext& context);
void registerChatModerationRoutes(Router& router, ServerContext& context); // reports, blocks
void registerAttachmentRoutes(Router& router, ServerContext& context);     // chat attachments
// sessions, blocks, privacy requests, reports and appeals, deactivation
void registerAccountManagementRoutes(Router& router, ServerContext& context);

} // namespace yvn::dev
