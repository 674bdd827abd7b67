#pragma once

#include <QString>

namespace yvn::dev {

struct ServerContext;

// The name of the n-th load-test customer (1-based): load_customer_0001, ...
inline QString loadCustomerName(int number) {
    return QStringLiteral("load_customer_%1").arg(number, 4, 10, QLatin1Char('0'));
}

// Development only, for the load tool: makes sure that customer accounts load_customer_0001 up
// to the configured count exist, each as a registration would leave it (privacy notice of
// the current version accepted), with the configured password. Registration proper cannot
// create that many: it spends a verification code per account and codes are rate-limited per
// requester. Existing accounts keep their password. Returns the number created.
int seedLoadCustomers(ServerContext& context);

} // namespace yvn::dev
