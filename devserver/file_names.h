#pragma once

#include <QString>

namespace yvn::dev {

// A file name as sent by a client reduced to something safe to store and hand to another
// client: its last path component, without control characters or \ / : * ? " < > |, without
// leading dots or trailing dots and spaces, never a reserved device name (CON, NUL, COM1...),
// at most 120 characters; "附件" when nothing is left.
QString safeFileName(const QString& name);

} // namespace yvn::dev
