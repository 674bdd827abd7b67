/*
 * Puts the city button, title, search field and category grid at the top of the service hall and
 * passes user actions to the callbacks it was given. Searches start from the button or the Enter
 * key and hand over the field's current text; the header itself loads nothing. The full city name
 * is kept apart from the button's text, which is shortened again whenever the button changes size.
 * Category handling is left entirely to the grid.
 */
#include "hall/service_hall_header.h"

#include "hall/service_categories_grid.h"
#include "ui/line_icon.h"
#include "ui/text_controller.h"
#include "ui/theme.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace yvn {

ServiceHallHeader::ServiceHallHeader(QString cityText, QString selectedCategory,
                                     TextController* searchController,
                                     std::function<void()> onCityTap,
                                     std::function<void()> onMoreCategories,
                                     std::function<void(const QString&)> onSearch,
                                     std::function<void(const QString&)> onCategorySelected,
                                     QWidget* parent)
    : QWidget(parent), m_city(new QPushButton(this)), m_search(new QLineEdit(this)),
      m_grid(new ServiceCategoriesGrid(std::move(selectedCategory), std::move(onCategorySelected),
                                       std::move(onMoreCategories), this)) {
    setObjectName(QStringLiteral("serviceHallHeader"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("hallHeaderPanel"));

    m_city->setObjectName(QStringLiteral("hallCityButton"));
    m_city->setProperty("flat", true);
    m_city->setIcon(lineIcon(LineIcon::LocationPin, theme::kPrimary));
    m_city->setCursor(Qt::PointingHandCursor);
    // The width policy ignores the text, so a long city name can't widen the header. The button
    // takes whatever the title leaves, and elideCity() fits the text to it.
    m_city->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The width available for the city is known only when the button is resized, which
    // eventFilter() watches for.
    m_city->installEventFilter(this);
    connect(m_city, &QPushButton::clicked, this, [tap = std::move(onCityTap)] {
        if (tap)
            tap();
    });

    auto* title = new QLabel(QStringLiteral("服务大厅"), panel);
    title->setObjectName(QStringLiteral("hallTitle"));
    QFont titleFont = theme::font(theme::TextStyle::BodyMedium);
    titleFont.setPointSizeF(16);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto* top = new QHBoxLayout;
    // The button and the search field start as children of the header; the panel's layout makes
    // the panel their parent.
    top->addWidget(m_city, 1);
    top->addWidget(title, 0);

    m_search->setObjectName(QStringLiteral("hallSearchField"));
    m_search->setAccessibleName(QStringLiteral("搜索机构、服务"));
    m_search->setPlaceholderText(QStringLiteral("搜索机构、服务"));
    // The page's search field for Ctrl+F (see PageFrame); F5 reloads the list it searches.
    m_search->setProperty("pageSearch", true);
    m_search->setToolTip(QStringLiteral("搜索机构、服务（Ctrl+F），F5 刷新列表"));
    m_search->addAction(lineIcon(LineIcon::Search, theme::kMutedText), QLineEdit::LeadingPosition);
    // The controller is optional; without one the field simply keeps its own text.
    if (searchController)
        TextController::bind(m_search, searchController);

    auto* searchButton = new QPushButton(QStringLiteral("搜索"), m_search);
    searchButton->setObjectName(QStringLiteral("hallSearchButton"));
    searchButton->setAccessibleName(QStringLiteral("搜索"));
    searchButton->setProperty("filled", true);
    searchButton->setCursor(Qt::PointingHandCursor);
    // This layout belongs to the search field itself. The stretch holds the button at the right
    // end, 4 pixels from the field's edges.
    auto* searchRow = new QHBoxLayout(m_search);
    searchRow->setContentsMargins(0, 4, 4, 4);
    searchRow->addStretch();
    searchRow->addWidget(searchButton);

    // Both handlers below share one callback object, so any state inside it stays common to click
    // and Enter.
    auto search = std::make_shared<std::function<void(const QString&)>>(std::move(onSearch));
    connect(searchButton, &QPushButton::clicked, this, [this, search] {
        if (*search)
            (*search)(m_search->text());
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this, search] {
        // The text is passed on as typed, without trimming, and an empty field also starts a
        // search.
        if (*search)
            (*search)(m_search->text());
    });

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(12, 8, 12, 12);
    panelLayout->setSpacing(8);
    panelLayout->addLayout(top);
    panelLayout->addWidget(m_search);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(panel);
    layout->addWidget(m_grid);
    // "搜索" sits inside the field but is made after the grid: Tab reaches it right after
    // the field, in reading order.
    QWidget::setTabOrder(m_search, searchButton);

    // The button hasn't got its final width yet, so this first shortening is provisional; the
    // resize from the layout repeats it.
    setCityText(cityText);
}

// Keeps the whole name, because a text already cut couldn't grow back when the header gets wider.
void ServiceHallHeader::setCityText(const QString& city) {
    m_cityText = city;
    const QString label = city + QStringLiteral(" ›");
    m_city->setAccessibleName(label);
    m_city->setToolTip(label);
    elideCity();
}

bool ServiceHallHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_city && event->type() == QEvent::Resize)
        elideCity();
    // The event is only observed and goes on to the button, which still has to handle its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

// A long city name stays on one line and ends in an ellipsis; the accessible name and the
// tooltip keep the whole label.
void ServiceHallHeader::elideCity() {
    const QString label = m_cityText + QStringLiteral(" ›");
    QStyleOptionButton option;
    // initFrom() copies just the general widget state, so the flat look has to be added by hand
    // for the style to measure the right kind of button.
    option.initFrom(m_city);
    option.features = QStyleOptionButton::Flat;
    const QRect contents =
        m_city->style()->subElementRect(QStyle::SE_PushButtonContents, &option, m_city);
    // Takes off the icon and a 4-pixel gap: contents 120 wide with a 16-pixel icon leave 100 for
    // the text. A very narrow button gives a negative result, which is raised to 0 below.
    const int available = contents.width() - m_city->iconSize().width() - 4;
    const QString shown =
        m_city->fontMetrics().elidedText(label, Qt::ElideRight, qMax(0, available));
    // Setting a text makes the button ask for a new layout, so an unchanged one is left alone to
    // avoid needless passes during resizing.
    if (m_city->text() != shown)
        m_city->setText(shown);
}

// Moves the highlight only; the `onCategorySelected` callback isn't run.
void ServiceHallHeader::setSelectedCategory(const QString& category) {
    m_grid->setSelectedCategory(category);
}

} // namespace yvn
