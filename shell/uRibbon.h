#pragma once
// A small ribbon: a row of tabs, each holding panes of tool buttons bound to actions.
// A pane may have extra buttons that its "more options" button shows or hides.
#include <QFrame>
#include <QList>
#include <QWidget>
#include <functional>

class QAction;
class QHBoxLayout;
class QStackedWidget;
class QTabBar;
class QToolButton;

class TRibbonPane : public QFrame {
    Q_OBJECT
public:
    TRibbonPane(const QString& title, bool hasMoreButton, QWidget* parent = nullptr);
    QToolButton* addAction(QAction* action, bool extra = false);
    // 0: extra buttons hidden, 1: shown. Stored in the settings file.
    int Tag() const { return m_tag; }
    void SetTag(int tag);
    QList<QToolButton*> ExtraButtons() const { return m_extras; }

signals:
    void moreOptionsClicked();

private:
    QHBoxLayout* m_buttons;
    QList<QToolButton*> m_extras;
    int m_tag = 0;
};

class TRibbon : public QWidget {
    Q_OBJECT
public:
    explicit TRibbon(QWidget* parent = nullptr);
    // Adds a tab. Its panes are made by `build` when the tab is first shown (the first tab's
    // at once), so the pages nobody opens cost nothing at start.
    QWidget* addTab(const QString& title, std::function<void(QWidget* page)> build = {});
    TRibbonPane* addPane(QWidget* tab, const QString& name, const QString& title, bool hasMoreButton = false);

private:
    void buildPage(int index);

    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    QList<std::function<void(QWidget*)>> m_builders;  // emptied once the page is built
};
