/*
 * Shows the entries of a list file in a frameless popup, and keeps the handler through which a
 * popup for collection files is requested. ShowQuickList fills the dialog first and then runs it
 * modally. Row clicks, the close timer, a leaving pointer and ordinary keys all go through
 * CloseIfAllowed, which a shared flag blocks at first, so a click or pointer move left over from
 * opening the popup does not dismiss it.
 */
#include "uQuickList.h"

#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uFileKinds.h"
#include "foundation/uListFiles.h"
#include "foundation/uTextUtils.h"

TfrmQListView::TfrmQListView(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Quick List View"));
    setObjectName(QStringLiteral("frmQListView"));
    resize(448, 261);
    setStyleSheet(QStringLiteral("QDialog, QTreeWidget { background: #1E1E1E; color: white; } QLabel { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lvFiles = new QTreeWidget(this);
    lvFiles->setObjectName(QStringLiteral("lvFiles"));
    lvFiles->setColumnCount(1);
    lvFiles->setHeaderHidden(true);
    lvFiles->setRootIsDecorated(false);
    lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvFiles->setCursor(Qt::PointingHandCursor);
    lvFiles->setMouseTracking(true);
    lay->addWidget(lvFiles, 1);
    auto* bottom = new QWidget(this);
    auto* bl = new QVBoxLayout(bottom);
    lblTitle = new QLabel(QStringLiteral("Title : "), bottom);
    lblFilename = new QLabel(QStringLiteral("Filename : "), bottom);
    lblCount = new QLabel(QStringLiteral("Count : "), bottom);
    for (QLabel* l : {lblTitle, lblFilename, lblCount})
        bl->addWidget(l);
    lay->addWidget(bottom);

    // This timer repeats: a tick that falls in the protected time closes nothing, and the next one
    // tries again 4 seconds later.
    tmrClose = new QTimer(this);
    tmrClose->setInterval(4000);
    connect(tmrClose, &QTimer::timeout, this, &TfrmQListView::CloseIfAllowed);
    tmrEnableClose = new QTimer(this);
    tmrEnableClose->setInterval(1500);
    // This timer keeps running from construction on, so protection set again by ShowList or
    // showEvent is lifted by the next tick, not by a fresh 1.5 second wait.
    connect(tmrEnableClose, &QTimer::timeout, this, [this] { m_protect = false; });
    tmrEnableClose->start();

    lvFiles->viewport()->installEventFilter(this);
    lvFiles->installEventFilter(this);
    connect(lvFiles, &QTreeWidget::itemClicked, this, &TfrmQListView::CloseIfAllowed);
    connect(lvFiles, &QTreeWidget::itemDoubleClicked, this, &TfrmQListView::CloseIfAllowed);
}

void TfrmQListView::centreAtPointer()
{
    // With the pointer at (500, 400) and the initial size of 448 by 261, the top left corner goes
    // to (276, 270), as the integer halves are 224 and 130.
    const QPoint p = QCursor::pos();
    move(p.x() - width() / 2, p.y() - height() / 2);
}

void TfrmQListView::ShowList(const QString& path)
{
    m_protect = true;
    centreAtPointer();
    m_path = path;
    QStringList entries;
    LoadListFile(path, entries);
    lvFiles->clear();
    for (const QString& e : entries) {
        auto* item = new QTreeWidgetItem(lvFiles, QStringList{e});
        item->setData(0, Qt::UserRole, EnsureTrailingBackslash(QFileInfo(e).path()));
        item->setIcon(0, FileKindIcon(FileKindOf(e)));
    }
    const QFileInfo fi(path);
    lblTitle->setText(QStringLiteral("Title : ") + fi.completeBaseName());
    lblCount->setText(QStringLiteral("Count : ") + IntToStrThousands(entries.size()));
    lblFilename->setText(QStringLiteral("Filename : ") + fi.fileName());
    m_protect = true;
    tmrClose->start();
}

void TfrmQListView::CloseIfAllowed()
{
    if (!m_protect)
        reject();
}

void TfrmQListView::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    m_protect = true;
}

void TfrmQListView::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmQListView::eventFilter(QObject* o, QEvent* e)
{
    // Key presses on the list end here, so the tree's own keyboard navigation does not run. Escape
    // closes even while protected; another key closes only once protection is lifted.
    if (e->type() == QEvent::KeyPress && o == lvFiles) {
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            reject();
        else
            CloseIfAllowed();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfrmQListView::leaveEvent(QEvent* e)
{
    QDialog::leaveEvent(e);
    CloseIfAllowed();
}

void ShowQuickList(const QString& path)
{
    TfrmQListView dlg(DialogParent());
    dlg.ShowList(path);
    dlg.exec();
}

namespace {
// The handler is a local static, built on first use, so it can be set during start-up whatever
// order other static objects are built in. The setter and the request share this one instance.
std::function<void(const QString&)>& quickCollectionHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}
}  // namespace

void SetQuickCollectionHandler(std::function<void(const QString& path)> handler)
{
    quickCollectionHandler() = std::move(handler);
}

void RequestQuickCollection(const QString& path)
{
    if (quickCollectionHandler())
        quickCollectionHandler()(path);
}
