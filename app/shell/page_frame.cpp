#include "shell/page_frame.h"

#include <QLabel>
#include <QVBoxLayout>

namespace yvn {

PageFrame::PageFrame(HomePageState&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("首页"), this), 0, Qt::AlignCenter);
}

} // namespace yvn
