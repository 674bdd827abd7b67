/*
 * Offers one button per possible assignment; a press stores that button's id and accepts the
 * dialog, after which the caller reads `choice()`.
 */
#include "trade/staff_choice_dialog.h"

#include "trade/trade_look.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace yvn {

StaffChoiceDialog::StaffChoiceDialog(const QList<QJsonObject>& staff, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("staffChoiceDialog"));
    setWindowTitle(QStringLiteral("分派客服"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    const auto option = [this, column](const QString& text, const QString& role, qint64 id) {
        auto* choice = trade::button(text, role, this, trade::ButtonKind::Text);
        // `id` is copied since the parameter is gone by the time of a press, and it is stored
        // before `accept()` so handlers of the acceptance can already read it.
        connect(choice, &QPushButton::clicked, this, [this, id] {
            m_choice = id;
            accept();
        });
        column->addWidget(choice);
    };
    option(QStringLiteral("收回客服授权"), QStringLiteral("staffRevokeOption"), 0);
    for (const QJsonObject& member : staff)
        option(member.value(QStringLiteral("display_name")).toString(),
               QStringLiteral("staffOption"), member.value(QStringLiteral("id")).toInteger());
}

} // namespace yvn
