/*
 * Builds the city dialog and turns each way of choosing into one result. A quick-choice chip, the
 * confirm button and Enter in the field all end in choose(), which records the city and accepts;
 * cancelling leaves the result empty. The typed text lives in a controller supplied by the caller,
 * which must outlive the dialog. Locating is done outside: the button only runs the callback, and
 * progress and results come back through setLocating(), setStatus() and setCityText().
 */
#include "hall/city_picker_dialog.h"

#include "hall/hall_vocabulary.h"
#include "ui/line_icon.h"
#include "ui/small_widgets.h"
#include "ui/text_controller.h"
#include "ui/theme.h"
#include "ui/wrapping_row_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace yvn {

namespace {

// A three-quarter ring turned to `angle`, the small spinner of a running lookup.
QIcon spinnerIcon(int angle) {
    // 40 device pixels at ratio 2 make a 20 by 20 logical icon; the ring with its 2-wide pen
    // covers 2 to 18 of it.
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::kMutedText, 2, Qt::SolidLine, Qt::RoundCap));
    // drawArc() counts sixteenths of a degree anticlockwise, so the negated start makes a growing
    // angle turn clockwise: 30 starts at -480 and spans 4320.
    painter.drawArc(QRectF(3, 3, 14, 14), -angle * 16, 270 * 16);
    return QIcon(pixmap);
}

} // namespace

CityPickerDialog::CityPickerDialog(TextController* name, std::optional<QString> status,
                                   bool locating, std::function<void()> onLocate, QWidget* parent)
    : QDialog(parent), m_name(name), m_locate(new QPushButton(this)), m_spin(new QTimer(this)),
      m_statusLabel(new QLabel(this)), m_field(new QLineEdit(this)) {
    setObjectName(QStringLiteral("cityPickerDialog"));
    setWindowTitle(QStringLiteral("选择城市"));

    auto* content = new QWidget;
    content->setFixedWidth(400);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(10);

    m_locate->setObjectName(QStringLiteral("locateButton"));
    theme::setRole(m_locate, "outline");
    connect(m_locate, &QPushButton::clicked, this, [onLocate = std::move(onLocate)] {
        if (onLocate)
            onLocate();
    });
    m_spin->setInterval(80);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms each make one turn in 960 ms, and the modulo keeps
        // the angle in 0 to 330.
        m_spinAngle = (m_spinAngle + 30) % 360;
        m_locate->setIcon(spinnerIcon(m_spinAngle));
    });
    column->addWidget(m_locate);
    column->addWidget(mutedNote(
        QStringLiteral("点击定位即同意将当前位置发送给高德，用于识别城市；也可手动选择。"), content,
        "cityConsentNote"));

    m_statusLabel->setObjectName(QStringLiteral("cityStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setParent(content);
    column->addWidget(m_statusLabel);

    auto* fieldLabel = new QLabel(QStringLiteral("城市名称"), content);
    m_field->setParent(content);
    m_field->setObjectName(QStringLiteral("cityNameField"));
    m_field->setAccessibleName(QStringLiteral("城市名称"));
    m_field->setPlaceholderText(QStringLiteral("例如：杭州"));
    m_field->setMaxLength(40);
    fieldLabel->setBuddy(m_field);
    // From here on the class reads and writes the name through the controller, not through the
    // field.
    TextController::bind(m_field, m_name);
    connect(m_field, &QLineEdit::returnPressed, this, &CityPickerDialog::confirmTyped);
    column->addWidget(fieldLabel);
    column->addWidget(m_field);

    auto* chips = new QWidget(content);
    auto* flow = new WrappingRowLayout(chips, 8, 8, WrappingRowLayout::NaturalWidth::WidestItem);
    for (const QString& city : cityChoices()) {
        QPushButton* chip = makeChip(city, chips, "cityChip");
        chip->setCheckable(false);
        // A chip closes the dialog at once with its own city, whatever has been typed.
        connect(chip, &QPushButton::clicked, this, [this, city] { choose(city); });
        flow->addWidget(chip);
    }
    column->addWidget(chips);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The content is fixed at 400, so 24 more are left for the frame and a vertical scroll bar.
    scroll->setMinimumWidth(424);

    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cityCancelButton"));
    cancel->setAccessibleName(cancel->text());
    cancel->setProperty("flat", true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* confirm = new QPushButton(QStringLiteral("确定"), this);
    confirm->setObjectName(QStringLiteral("cityConfirmButton"));
    confirm->setAccessibleName(confirm->text());
    confirm->setProperty("filled", true);
    connect(confirm, &QPushButton::clicked, this, &CityPickerDialog::confirmTyped);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);

    disableAutoDefault(this);
    // The opening state goes through the same setters as later changes, once the widgets they
    // touch exist.
    setStatus(std::move(status));
    setLocating(locating);
}

void CityPickerDialog::setStatus(std::optional<QString> status) {
    m_status = std::move(status);
    m_statusLabel->setText(m_status.value_or(QString()));
    // No status hides the label so that it takes up no room in the column.
    m_statusLabel->setVisible(m_status.has_value());
}

void CityPickerDialog::setLocating(bool locating) {
    m_locate->setEnabled(!locating);
    m_locate->setText(locating ? QStringLiteral("正在定位…") : QStringLiteral("定位当前位置"));
    m_locate->setAccessibleName(m_locate->text());
    if (locating) {
        // Starting an active timer would restart its interval. The owner calls this on every state
        // change, so frequent calls could hold the spinner still.
        if (!m_spin->isActive())
            m_spin->start();
        // Drawn at once, since the first tick comes only after 80 ms.
        m_locate->setIcon(spinnerIcon(m_spinAngle));
    } else {
        m_spin->stop();
        m_locate->setIcon(lineIcon(LineIcon::Target, theme::kPrimary));
    }
}

bool CityPickerDialog::spinnerTurning() const {
    return m_spin->isActive();
}

void CityPickerDialog::setCityText(const QString& city) {
    m_name->setText(city);
}

void CityPickerDialog::choose(const QString& city) {
    // Must precede accept(), which emits finished(); the code waiting for that signal then reads
    // chosenCity().
    m_chosen = city;
    accept();
}

void CityPickerDialog::confirmTyped() {
    // "  杭州 " gives "杭州", while blank input leaves the dialog open with nothing chosen.
    const QString city = m_name->text().trimmed();
    if (!city.isEmpty())
        choose(city);
}

} // namespace yvn
