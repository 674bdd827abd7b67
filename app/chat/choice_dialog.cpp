/*
 * Shows a list of options as buttons and lets a coroutine wait for the user's choice. A click
 * stores the option's value and accepts the dialog; its `finished` signal then resumes
 * `chooseOne`, which reads the value, deletes the dialog and returns the result. Closing the
 * dialog without a choice returns an empty optional.
 */
#include "chat/choice_dialog.h"

#include "ui/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace yvn {

ChoiceDialog::ChoiceDialog(const QString& title, const QString& subtitle,
                           const QList<ChoiceOption>& options, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("choiceDialog"));
    setWindowTitle(title);
    setAccessibleName(title);
    setModal(true);
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("choiceTitle"));
    theme::setTextStyle(heading, theme::TextStyle::TitleMedium);
    column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        auto* line = new QLabel(subtitle, this);
        line->setObjectName(QStringLiteral("choiceSubtitle"));
        theme::setTextStyle(line, theme::TextStyle::BodySmall);
        column->addWidget(line);
    }
    for (const ChoiceOption& option : options) {
        auto* button = new QPushButton(this);
        // Labels can come from the server: "&" is doubled so a button shows it as written
        // instead of taking it for a shortcut mark.
        button->setText(QString(option.label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setObjectName(QStringLiteral("choiceOption"));
        button->setAccessibleName(option.label);
        button->setProperty("flat", true);
        button->setFont(theme::font(theme::TextStyle::BodyMedium));
        // The lambda needs its own copy, since `option` refers into the caller's list, which may
        // be gone at the click.
        const QString value = option.value;
        connect(button, &QPushButton::clicked, this, [this, value] {
            // Stored before `accept`, because that emits `finished`, after which `chooseOne` reads
            // the value.
            m_chosen = value;
            accept();
        });
        column->addWidget(button);
    }
}

QCoro::Task<std::optional<QString>> chooseOne(QWidget* parent, QString title,
                                              QList<ChoiceOption> options, QString subtitle) {
    auto* dialog = new ChoiceDialog(title, subtitle, options, parent);
    // The dialog is a child of `parent` and can be destroyed with it during the wait. The guard
    // then turns null, the value is not read and the `delete` below does nothing.
    QPointer<ChoiceDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    std::optional<QString> chosen;
    if (guard && result == QDialog::Accepted)
        chosen = guard->chosen();
    delete guard.data();
    co_return chosen;
}

} // namespace yvn
