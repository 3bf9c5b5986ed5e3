/*
 * Builds a ribbon from a tab bar, a stack of pages and panes of tool buttons. Tab, page and
 * builder share one index, so the three lists must grow together. A page's builder runs when its
 * tab first becomes current and fills the page through addPane and addAction.
 */
#include "uRibbon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

TRibbonPane::TRibbonPane(const QString& title, bool hasMoreButton, QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 0);
    outer->setSpacing(0);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(1);
    outer->addLayout(m_buttons, 1);
    auto* footer = new QHBoxLayout;
    auto* caption = new QLabel(title, this);
    caption->setAlignment(Qt::AlignCenter);
    QFont f = caption->font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    caption->setFont(f);
    footer->addWidget(caption, 1);
    if (hasMoreButton) {
        auto* more = new QToolButton(this);
        more->setAutoRaise(true);
        more->setArrowType(Qt::DownArrow);
        more->setFixedSize(14, 14);
        more->setToolTip(tr("More options"));
        connect(more, &QToolButton::clicked, this, &TRibbonPane::moreOptionsClicked);
        footer->addWidget(more);
    }
    outer->addLayout(footer);
}

QToolButton* TRibbonPane::addAction(QAction* action, bool extra)
{
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(32, 32));
    b->setMinimumWidth(56);
    m_buttons->addWidget(b);
    if (extra) {
        m_extras << b;
        // The tag is read once, here, and SetTag only stores the number. Buttons already added
        // keep their visibility until the owner changes it through ExtraButtons.
        b->setVisible(m_tag == 1);
    }
    return b;
}

void TRibbonPane::SetTag(int tag) { m_tag = tag; }

TRibbon::TRibbon(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    m_pages = new QStackedWidget(this);
    lay->addWidget(m_tabs);
    lay->addWidget(m_pages);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        buildPage(index);
        m_pages->setCurrentIndex(index);
    });
}

void TRibbon::buildPage(int index)
{
    if (index < 0 || index >= m_builders.size() || !m_builders[index])
        return;
    // The builder is taken out before it runs, so a page is filled once even if building it leads
    // back here.
    const auto build = std::exchange(m_builders[index], nullptr);
    build(m_pages->widget(index));
}

QWidget* TRibbon::addTab(const QString& title, std::function<void(QWidget* page)> build)
{
    auto* page = new QWidget(m_pages);
    auto* lay = new QHBoxLayout(page);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(3);
    lay->addStretch(1);
    // Page and builder go in before the tab: the first tab added to an empty bar becomes current
    // at once, and the handler then looks both up.
    m_pages->addWidget(page);
    m_builders.append(std::move(build));
    m_tabs->addTab(title);
    if (m_tabs->currentIndex() == m_pages->count() - 1)
        buildPage(m_tabs->currentIndex());
    return page;
}

TRibbonPane* TRibbon::addPane(QWidget* tab, const QString& name, const QString& title, bool hasMoreButton)
{
    auto* pane = new TRibbonPane(title, hasMoreButton, tab);
    pane->setObjectName(name);
    // The tab must come from addTab, whose layout ends in a stretch. Inserting before that stretch
    // keeps the panes left-aligned in the order they were added.
    auto* lay = static_cast<QHBoxLayout*>(tab->layout());
    lay->insertWidget(lay->count() - 1, pane);
    return pane;
}
