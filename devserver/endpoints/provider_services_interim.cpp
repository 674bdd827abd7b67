// GET /provider/services: the institution owner's own services with their listing and review
// state, as the quote editor offers them. The workbench's routes take this over.

#include "endpoints.h"

#include "auth.h"
#include "router.h"
#include "server_context.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace yvn::dev {

// Answers GET /provider/services with a JSON array of the calling owner's services, oldest id
// first, read in one query. Any logged-in caller reaches the handler, so the owner check inside it
// is what turns away customers and staff. The handler keeps a reference to the context, which must
// therefore outlive the router.
void registerProviderServicesInterimRoutes(Router& router, ServerContext& context) {
    router.get(QStringLiteral("/provider/services"), RouteOptions::loggedIn(),
               [&context](const ApiRequest& request) {
                   const Caller& caller = request.user();
                   if (!caller.isInstitutionOwner())
                       refuse::forbidden(QStringLiteral("只有机构负责人可以管理服务。"));
                   // An owner's user id doubles as the provider id, so this condition limits the
                   // result to the caller's own rows. An owner without services gets an empty
                   // array.
                   QSqlQuery query = context.db.run(
                       QStringLiteral("SELECT id, title, description, category, active,"
                                      " review_status FROM services WHERE provider_id = ?"
                                      " ORDER BY id"),
                       {caller.userId});
                   QJsonArray services;
                   while (query.next())
                       services.append(QJsonObject{
                           {QStringLiteral("id"), query.value(0).toLongLong()},
                           {QStringLiteral("title"), query.value(1).toString()},
                           {QStringLiteral("description"), query.value(2).toString()},
                           {QStringLiteral("category"), query.value(3).toString()},
                           {QStringLiteral("active"), query.value(4).toInt() != 0},
                           {QStringLiteral("review_status"), query.value(5).toString()}});
                   return Reply(services);
               });
}

} // namespace yvn::dev
