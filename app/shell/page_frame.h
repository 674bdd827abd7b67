#pragma once

#include "app_export.h"

#include <QHash>
#include <QWidget>

class QStackedWidget;

namespace yvn {

class HomePageState;
class NavigationBar;
class TitleBar;
enum class FramePage : int;

// The main frame once the user is logged in or browses as a guest: the title bar, the
// navigation (a rail at 760 logical pixels and wider, a bottom bar below) and the selected
// page, centred and at most 1080 wide. Each page is built on first use and kept, so
// switching destinations keeps scroll positions and typed text.
class YVN_APP_EXPORT PageFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 760;
    static constexpr int kMaxContentWidth = 1080;

    explicit PageFrame(HomePageState& state, QWidget* parent = nullptr);
    bool isWide() const { return m_wide; }
    QWidget* currentPage() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applyWidth(int width);
    // The keyboard: Ctrl+1 … Ctrl+5 choose a destination, Ctrl+F the page's search field,
    // F5 reloads the page's list.
    void addShortcuts();
    void focusSearch();
    void refreshList();
    QWidget* pageFor(FramePage page);

    HomePageState& m_state;
    TitleBar* m_titleBar;
    NavigationBar* m_rail;
    NavigationBar* m_bottomBar;
    QWidget* m_content;
    QStackedWidget* m_pages;
    QHash<int, QWidget*> m_built;
    bool m_wide = true;
};

} // namespace yvn
