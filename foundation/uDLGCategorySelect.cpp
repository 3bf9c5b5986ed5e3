/*
 * Lets the user pick one name from a list and returns it as text. Selection changes and a 250 ms
 * timer both run tmrUpdateTimer, which keeps the OK button in step with Chosen(). PickCategoryName
 * builds the dialog, fills it through SetNames, runs it through the host and reads Chosen() on OK.
 */
#include "uDLGCategorySelect.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "uHost.h"

namespace {
// Rows of 20 pixels, white text 8 pixels in, alternating grey backgrounds.
class TCategoryRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole row without the base class, so an icon, check mark or colour set on an item
    // would not show. Row 0 gets the darker grey and row 1 the lighter; the highlight colour
    // replaces either while the row is selected.
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        const bool selected = o.state & QStyle::State_Selected;
        p->fillRect(o.rect, selected ? o.palette.highlight().color()
                                     : (i.row() % 2 == 0 ? QColor(0x69, 0x69, 0x69) : QColor(0xA4, 0xA4, 0xA4)));
        p->setPen(Qt::white);
        p->drawText(o.rect.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, i.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(o, i).width(), 20);
    }
};
}

TfrmDLGCategorySelect::TfrmDLGCategorySelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGCategorySelect"));
    setWindowTitle(QStringLiteral("Select Category"));
    setFixedSize(490, 384);
    auto* lay = new QVBoxLayout(this);
    lbCats = new QListWidget(this);
    lbCats->setObjectName(QStringLiteral("lbCats"));
    lbCats->setItemDelegate(new TCategoryRowDelegate(lbCats));
    lbCats->setUniformItemSizes(true);
    lay->addWidget(lbCats, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = box->button(QDialogButtonBox::Ok);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    lay->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click does not pass through the button, so the button's enabled state is checked
    // here.
    connect(lbCats, &QListWidget::itemDoubleClicked, this, [this] { if (btnOK->isEnabled()) accept(); });
    auto* tmrUpdate = new QTimer(this);
    tmrUpdate->setInterval(250);
    connect(tmrUpdate, &QTimer::timeout, this, &TfrmDLGCategorySelect::tmrUpdateTimer);
    connect(lbCats, &QListWidget::itemSelectionChanged, this, &TfrmDLGCategorySelect::tmrUpdateTimer);
    tmrUpdate->start();
    // Needs lbCats and btnOK to exist; with the list still empty it turns OK off before the dialog
    // is first shown.
    tmrUpdateTimer();
}

void TfrmDLGCategorySelect::SetNames(const QStringList& names)
{
    lbCats->clear();
    lbCats->addItems(names);
    tmrUpdateTimer();
}

QString TfrmDLGCategorySelect::Chosen() const
{
    // An item with empty text counts as no choice, as it gives the same empty string as no
    // selection.
    const auto items = lbCats->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void TfrmDLGCategorySelect::tmrUpdateTimer() { btnOK->setEnabled(!Chosen().isEmpty()); }

QString PickCategoryName(IHost& host, const QStringList& names, const QString& caption)
{
    TfrmDLGCategorySelect dlg(host.ParentWidget());
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.SetNames(names);
    // OK needs a non-empty choice, so an empty return tells the caller that the user cancelled.
    if (host.ExecDialog(dlg) != QDialog::Accepted)
        return {};
    return dlg.Chosen();
}
