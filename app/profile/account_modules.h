#pragma once

#include "app_export.h"
#include "ui/line_icon.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QFrame;
class QVBoxLayout;

namespace yvn {

// One module of an account page: its name in the switcher, an optional icon for the side
// menu, and the builder of its content. The builder runs each time the module is selected,
// so a module starts afresh whenever the user comes back to it.
struct AccountModule {
    QString name;
    std::optional<LineIcon> icon;
    std::function<QWidget*()> build;
};

// The module switcher of the account pages (the customer's page and both workbenches): a
// title, the named modules and the selected module's content. From 600 px of width the
// modules sit in a side menu; below, a header holds the title and a segmented switch, or
// wrapping chips when the user's text is large.
//
// The selection is the view's own: it survives resizes and refreshes of the page, and a
// new switcher starts again at `initialIndex` (limited to the modules there are).
class YVN_APP_EXPORT AccountModules : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 600;

    // `textScale` is the user's text scale (systemTextScale() when not given).
    AccountModules(QString title, QList<AccountModule> modules, int initialIndex = 0,
                   QWidget* parent = nullptr, std::optional<double> textScale = std::nullopt);

    int selected() const { return m_selected; }
    void select(int index);
    QString title() const { return m_title; }
    int moduleCount() const { return int(m_modules.size()); }
    // The content of the selected module.
    QWidget* content() const { return m_content; }
    bool sideMenuShown() const;
    // Whether the narrow switcher uses chips: 13-point text drawn above 17 points.
    static bool prefersChips(double textScale);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSideMenu();
    QWidget* buildHeader(bool chips);
    void applyWidth(int width);
    void syncSwitchers();
    void buildContent();

    QString m_title;
    QList<AccountModule> m_modules;
    int m_selected = 0;
    QWidget* m_menu;
    QFrame* m_divider;
    QWidget* m_header;
    QVBoxLayout* m_contentColumn;
    QList<QAbstractButton*> m_menuEntries;
    QList<QAbstractButton*> m_switchEntries;
    QWidget* m_content = nullptr;
};

} // namespace yvn
