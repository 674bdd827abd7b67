#pragma once

#include <QString>

namespace yvn::dev {

struct ServerContext;

// Local-only demo accounts; the README lists the same names and passwords.
namespace DemoAccounts {
inline const QString kCustomer = QStringLiteral("demo_customer");
inline const QString kCustomerPassword = QStringLiteral("Yorvane-Demo-2025");
inline const QString kInstitution = QStringLiteral("vendor_demo");
inline const QString kInstitutionPassword = QStringLiteral("Vendor-Demo-2025");
inline const QString kStaff = QStringLiteral("vendor_demo_staff");
inline const QString kStaffPassword = QStringLiteral("Staff-Demo-2025");
inline const QString kAdmin = QStringLiteral("platform_admin");
inline const QString kAdminPassword = QStringLiteral("Admin-Local-2025");
// Shared by the other demo institutions (jinghua_caishui, xihu_ip, ...).
inline const QString kOtherInstitutionPassword = QStringLiteral("Provider-Demo-2025");
} // namespace DemoAccounts

// Fills a new database once: the demo accounts, institutions with services in all 28
// categories, and policy items in every policy category. Returns false when the database
// already had them.
bool seedDemoData(ServerContext& context);

} // namespace yvn::dev
