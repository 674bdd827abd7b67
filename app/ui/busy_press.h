#pragma once

#include "app_export.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

class QAbstractButton;

namespace yvn {

// An action button outside a dialog is busy while the request its press started runs: it is
// off, and a press that still comes through (a double click, a view refresh that turned it
// back on) starts nothing. `whileBusy` wraps the press's task; `pressBusy` tells the press
// handler and the view's refresh.
YVN_APP_EXPORT QCoro::Task<> whileBusy(QPointer<QAbstractButton> button, QCoro::Task<> task);
YVN_APP_EXPORT bool pressBusy(const QAbstractButton* button);

} // namespace yvn
