// POST /location/city: names the city of a coordinate from the offline table.
// The coordinate is used for the lookup only; it is neither stored nor logged.

#include "endpoints.h"

#include "city_table.h"
#include "router.h"
#include "server_context.h"

namespace yvn::dev {

void registerLocationRoutes(Router& router, ServerContext&) {
    router.post(QStringLiteral("/location/city"), RouteOptions::loggedIn(),
                [](const ApiRequest& request) {
                    const QJsonObject body = request.jsonObject();
                    if (!boolField(body, QStringLiteral("consent")))
                        refuse::badRequest(QStringLiteral("需要同意发送当前位置后才能识别城市。"));
                    const QJsonValue latitude = body.value(QStringLiteral("latitude"));
                    const QJsonValue longitude = body.value(QStringLiteral("longitude"));
                    if (!latitude.isDouble() || !longitude.isDouble() ||
                        qAbs(latitude.toDouble()) > 90 || qAbs(longitude.toDouble()) > 180)
                        refuse::badRequest(QStringLiteral("位置坐标无效。"));
                    const auto city = cityAt(latitude.toDouble(), longitude.toDouble());
                    // No city: an empty name, which the client turns into its own hint.
                    return Reply(
                        QJsonObject{{QStringLiteral("city"), city ? city->name : QString()},
                                    {QStringLiteral("province"), city ? city->province : QString()},
                                    {QStringLiteral("source"), QStringLiteral("offline")}});
                });
}

} // namespace yvn::dev
