#pragma once

#include <QColor>
#include <QIcon>

namespace yvn {

// The small outline icons of the workbench, drawn as strokes in a 24 × 24 design space.
enum class WorkbenchIcon {
    Plus,
    Edit,
    Pause,
    Play,
    Shield,
    Pin,
    Arrow,
    LockReset,
    PersonAdd,
    Document,
    PaperClip,
    SupportAgent,
    Lock,
    Devices
};

QIcon workbenchIcon(WorkbenchIcon icon, const QColor& color, int size = 22);

} // namespace yvn
