#include "account/login_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace yvn {

LoginPage::LoginPage(HomePageState&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("loginPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("登录"), this), 0, Qt::AlignCenter);
}

} // namespace yvn
