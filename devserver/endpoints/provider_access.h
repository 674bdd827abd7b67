#pragma once

// Shared by the institution routes: who may act for an institution.

#include "auth.h"
#include "json_answers.h"

namespace yvn::dev {

// Staff members carry the provider role too; only the owner manages the institution.
inline void requireInstitutionOwner(const Caller& caller) {
    if (!caller.isInstitutionOwner())
        refuse::forbidden(QStringLiteral("仅机构负责人可以管理机构设置。"));
}

} // namespace yvn::dev
