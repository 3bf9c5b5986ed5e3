/*
 * Loads a collection file into labels and section rows, then runs the popup modally until
 * something rejects it. ShowQuickCollection fills the dialog before exec, so the window appears
 * with its data and in its place. The flag m_closeArmed links the ways of closing: while it is
 * true, a single click on the list only clears it and ticks of tmrClose are ignored; once it is
 * false, either one closes the popup. Escape, a double click and the pointer leaving do not look
 * at the flag.
 */
#include "uQuickCollectionContents.h"

#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browse/uQuickList.h"
#include "foundation/uBigIni.h"
#include "foundation/uCollectionFile.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"

TfrmQuickCollection::TfrmQuickCollection(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmQuickCollection"));
    setWindowTitle(QStringLiteral("Quick Collection View"));
    resize(460, 300);
    setStyleSheet(QStringLiteral("QDialog, QTreeWidget { background: #1E1E1E; color: white; } QLabel { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lvSections = new QTreeWidget(this);
    lvSections->setObjectName(QStringLiteral("lvSections"));
    lvSections->setColumnCount(2);
    lvSections->setHeaderLabels({QStringLiteral("Section Name"), QStringLiteral("Image Count")});
    lvSections->setHeaderHidden(true);
    lvSections->setRootIsDecorated(false);
    lvSections->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSections->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSections->setColumnWidth(0, 350);
    lvSections->header()->setStretchLastSection(true);
    lay->addWidget(lvSections, 1);
    auto* bottom = new QWidget(this);
    auto* bl = new QVBoxLayout(bottom);
    lblTitle = new QLabel(QStringLiteral("Title : "), bottom);
    lblFilename = new QLabel(QStringLiteral("Filename : "), bottom);
    lblDirectory = new QLabel(QStringLiteral("Directory : "), bottom);
    lblCount = new QLabel(QStringLiteral("Total Images : "), bottom);
    for (QLabel* l : {lblTitle, lblFilename, lblDirectory, lblCount})
        bl->addWidget(l);
    lay->addWidget(bottom);

    tmrClose = new QTimer(this);
    // The timer repeats, so a tick that finds the flag still set does nothing and the next one
    // tries again.
    connect(tmrClose, &QTimer::timeout, this, [this] {
        if (!m_closeArmed)
            reject();
    });
    tmrEnableClose = new QTimer(this);
    // Shorter than the 10000 ms of tmrClose: the flag falls at 7.5 seconds, so the first tick
    // after loading can already close the popup.
    tmrEnableClose->setInterval(7500);
    tmrEnableClose->setSingleShot(true);
    connect(tmrEnableClose, &QTimer::timeout, this, [this] { m_closeArmed = false; });
    tmrEnableClose->start();

    // Mouse events go to the viewport and key events to the tree itself, so both need the filter.
    lvSections->viewport()->installEventFilter(this);
    lvSections->installEventFilter(this);
    connect(lvSections, &QTreeWidget::itemDoubleClicked, this, &QDialog::reject);
}

void TfrmQuickCollection::LoadFromFile(const QString& path)
{
    tmrClose->stop();
    m_closeArmed = true;
    const QPoint p = QCursor::pos();
    // Centres the popup on the pointer: at 460 x 300, a pointer at (1000, 500) puts the corner at
    // (770, 350). Starting under the pointer also lets leaveEvent work as the way out.
    move(p.x() - width() / 2, p.y() - height() / 2);
    TBigIniFile ini(path);
    lvSections->clear();
    const QFileInfo fi(path);
    lblTitle->setText(QStringLiteral("Title : ")
                      + ini.ReadString(CollectionKeys::Properties, QStringLiteral("Title"), fi.completeBaseName()));
    lblFilename->setText(QStringLiteral("Filename : ") + fi.fileName());
    lblDirectory->setText(QStringLiteral("Directory : ") + EnsureTrailingBackslash(fi.absolutePath()));
    lblCount->setText(QStringLiteral("Total Images : ") + IntToStrThousands(CountCollectionImages(ini, path)));
    for (const QString& key : CollectionSectionKeys(ini)) {
        const QString name = CollectionSectionName(ini, key);
        // Sections without a name get no row, so the rows need not add up to the total above,
        // which is counted separately.
        if (name.trimmed().isEmpty())
            continue;
        const int count = qMax(0, ini.ReadInteger(key + CollectionKeys::ContentsSuffix, QStringLiteral("Count"), 0));
        auto* item = new QTreeWidgetItem(lvSections, QStringList{name, IntToStrThousands(count)});
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setData(0, Qt::UserRole, key);
    }
    tmrClose->setInterval(10000);
    tmrClose->start();
}

void TfrmQuickCollection::listClicked()
{
    // The first click is swallowed, so a stray release just after opening does not close the
    // popup; the second one closes it.
    if (m_closeArmed)
        m_closeArmed = false;
    else
        reject();
}

void TfrmQuickCollection::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    m_closeArmed = true;
}

void TfrmQuickCollection::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmQuickCollection::leaveEvent(QEvent* e)
{
    QDialog::leaveEvent(e);
    reject();
}

bool TfrmQuickCollection::eventFilter(QObject* o, QEvent* e)
{
    if (o == lvSections->viewport() && e->type() == QEvent::MouseButtonRelease) {
        listClicked();
        // The release is only observed; the list still has to handle it.
        return false;
    }
    if (o == lvSections && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
        reject();
        // Consumed here, so the key does not travel on to the dialog and reject it again.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void ShowQuickCollection(const QString& path)
{
    TfrmQuickCollection dlg(DialogParent());
    dlg.LoadFromFile(path);
    dlg.exec();
}

void RegisterQuickCollection()
{
    SetQuickCollectionHandler([](const QString& path) { ::ShowQuickCollection(path); });
}
