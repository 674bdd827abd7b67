#pragma once

#include "app_export.h"

#include <QColor>
#include <QIcon>

class QPainter;
class QRectF;

namespace yvn {

// The program's one set of outline icons, drawn as vector strokes of one width so they stay
// sharp at any size and look alike on every page; no icon theme or image file is needed.
enum class LineIcon {
    House,
    Article,
    Storefront,
    ChatBubble,
    Person,
    Login,
    Logout,
    LocationPin,
    Gear,
    Lock,
    Devices,
    Block,
    PersonOff,
    PersonRemove,
    Update,
    Chevron,
    ChevronDown,
    SupportAgent,
    Shield,
    Report,
    // Hall categories and pages
    Apps,
    Building,
    Calculator,
    Award,
    Assignment,
    People,
    Receipt,
    DocumentTick,
    Scale,
    Grid,
    Search,
    Bell,
    ExternalLink,
    Target,
    // Fields and dialogs
    Eye,
    EyeOff,
    Badge,
    Envelope,
    Phone,
    PersonAdd,
    LockReset,
    // Chat
    ArrowBack,
    QuickReply,
    Picture,
    PaperClip,
    Microphone,
    Stop,
    Play,
    Send,
    DotsHorizontal,
    DotsVertical,
    Download,
    Document,
    // Workbench
    Plus,
    Edit,
    Pause,
    // Quotes and orders
    PriceChange,
    PendingActions,
    AssignmentTurnedIn,
    Handyman,
    TaskDone,
    Cancel,
    Refresh
};

// Strokes the icon into the rectangle (drawn in a 24 × 24 design space, centred).
YVN_APP_EXPORT void paintLineIcon(QPainter& painter, LineIcon icon, const QRectF& rect,
                                  const QColor& color);
// An icon in `color`, and in `checkedColor` for the checked state of a button.
YVN_APP_EXPORT QIcon lineIcon(LineIcon icon, const QColor& color,
                              const QColor& checkedColor = QColor());

} // namespace yvn
