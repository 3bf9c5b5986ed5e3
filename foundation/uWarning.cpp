/*
 * Shows modal message boxes built from one form, and routes messages from the image code to them.
 * Each box is made on the stack by showBox, filled by Setup, run with exec and then asked for its
 * tick box. The stored variant wraps this in a read of the INI key before the box and a write
 * after it. The constructor sets only a provisional picture and title, so Setup has to run before
 * the form is shown.
 */
#include "uWarning.h"
#include "uImageIO.h"

#include <QApplication>
#include <QThread>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "uBigIni.h"
#include "uSettings.h"
#include "uDialogUtil.h"
#include "uFileUtils.h"

namespace {
// Takes the desktop theme's icon, or the widget style's own when the theme has none. The pixmap
// may come out smaller than 96 pixels, which is why the label centres it.
QPixmap kindPicture(TfrmDLGWarning::Kind kind, QWidget* w)
{
    const bool warn = kind == TfrmDLGWarning::Kind::Warning;
    QIcon icon = QIcon::fromTheme(warn ? QStringLiteral("dialog-warning") : QStringLiteral("dialog-information"));
    if (icon.isNull())
        icon = w->style()->standardIcon(warn ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation);
    return icon.pixmap(96, 96);
}
}

// The child widgets belong to the form and go with it, so the public pointers are valid only while
// it lives. Only the width is fixed here; the height depends on the kind and comes from Setup.
TfrmDLGWarning::TfrmDLGWarning(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Warning / Message"));
    setFixedWidth(438);

    imgWarning = new QLabel(this);
    imgWarning->setFixedWidth(128);
    imgWarning->setAlignment(Qt::AlignCenter);
    imgWarning->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches the picture and the title for mouse
    // releases.
    imgWarning->installEventFilter(this);

    stTitle = new QLabel(QStringLiteral("Warning!"), this);
    stTitle->setAlignment(Qt::AlignCenter);
    stTitle->setWordWrap(true);
    QFont tf = stTitle->font();
    tf.setBold(true);
    tf.setPixelSize(21);
    stTitle->setFont(tf);
    stTitle->installEventFilter(this);

    memMSG = new QPlainTextEdit(this);
    memMSG->setReadOnly(true);
    memMSG->setFrameShape(QFrame::NoFrame);
    memMSG->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memMSG->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Both colours are set together so that the text stays readable under a dark desktop theme.
    memMSG->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; color: black; }"));
    QFont mf = memMSG->font();
    mf.setPixelSize(13);
    memMSG->setFont(mf);

    chkNotAgain = new QCheckBox(QStringLiteral("Don't Show Again ? "), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    btnClose = buttons->button(QDialogButtonBox::Close);
    // The Close button has the reject role in Qt, so its click is tied to accept directly. showBox
    // ignores the dialog result, so a tick also counts when the box is closed with Escape.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* right = new QVBoxLayout;
    right->addWidget(stTitle);
    right->addWidget(memMSG, 1);
    right->addWidget(chkNotAgain);
    auto* top = new QHBoxLayout;
    top->addWidget(imgWarning);
    top->addLayout(right, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addWidget(buttons);

    imgWarning->setPixmap(kindPicture(Kind::Warning, this));

    // The second runs from construction, not from showing. As a child of the form the timer dies
    // with it, so a box closed sooner gets no late call.
    tmrBringToFront = new QTimer(this);
    tmrBringToFront->setSingleShot(true);
    tmrBringToFront->setInterval(1000);
    connect(tmrBringToFront, &QTimer::timeout, this, &TfrmDLGWarning::bringToFront);
    tmrBringToFront->start();
}

void TfrmDLGWarning::Setup(Kind kind, const QString& title, const QString& message, bool showNotAgain)
{
    const bool warn = kind == Kind::Warning;
    setFixedHeight(warn ? 170 : 300);
    setWindowTitle(title);
    stTitle->setText(title);
    stTitle->setStyleSheet(warn ? QStringLiteral("color: #FF0000;") : QStringLiteral("color: #000080;"));
    imgWarning->setPixmap(kindPicture(kind, this));
    chkNotAgain->setVisible(showNotAgain);
    // Cleared even when hidden, so a box without the choice reads as unticked and showBox returns
    // true.
    chkNotAgain->setChecked(false);
    memMSG->clear();
    memMSG->setPlainText(message);
    // Default button and focus together let the keyboard close the box at once.
    btnClose->setDefault(true);
    btnClose->setFocus();
}

void TfrmDLGWarning::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    bringToFront();
}

void TfrmDLGWarning::bringToFront()
{
    BringWindowToFront(this);
    btnClose->setFocus();
}

bool TfrmDLGWarning::eventFilter(QObject* obj, QEvent* e)
{
    if ((obj == imgWarning || obj == stTitle) && e->type() == QEvent::MouseButtonRelease) {
        accept();
        // The release is consumed here, as the form is already closing. The message field is not
        // filtered, so its text can still be selected with the mouse.
        return true;
    }
    return QDialog::eventFilter(obj, e);
}

namespace {
// Blocks in a nested event loop until the box is closed, and reads the tick while the form still
// exists. True means unticked.
bool showBox(TfrmDLGWarning::Kind kind, const QString& title, const QString& message, bool notAgain)
{
    TfrmDLGWarning dlg(DialogParent());
    dlg.Setup(kind, title, message, notAgain);
    dlg.exec();
    return !dlg.chkNotAgain->isChecked();
}
}

void ShowWarning(const QString& title, const QString& message)
{
    showBox(TfrmDLGWarning::Kind::Warning, title, message, false);
}

void ShowInformation(const QString& title, const QString& message)
{
    showBox(TfrmDLGWarning::Kind::Information, title, message, false);
}

bool ShowInformationNotAgain(const QString& title, const QString& message)
{
    return showBox(TfrmDLGWarning::Kind::Information, title, message, true);
}

bool ShowInformationNotAgainStored(const QString& iniFile, const QString& section, const QString& key,
                                   const QString& title, const QString& message)
{
    {
        TSettingsFile iniStore(iniFile);
        TBigIniFile& ini = iniStore.Ini();
        // A missing key reads as 0, so the box is shown; any value other than 1 shows it too.
        if (ini.ReadInteger(section, key, 0) == 1)
            return false;
    }
    const bool again = ShowInformationNotAgain(title, message);
    // Re-open so that changes made to the file while the box was open are kept.
    TSettingsFile iniStore(iniFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteInteger(section, key, again ? 0 : 1);
    iniStore.Save();
    // True even when the user has just ticked the box: it reports the showing, not the choice. The
    // stored 1 makes the next call return false.
    return true;
}

void InstallImageWarningDialogs()
{
    // A message reaching us from a worker thread is shown later on the GUI thread instead of
    // opening a dialog there.
    SetImageMessageSink([](const QString& title, const QString& text) {
        // The texts are captured by value because the worker goes on without waiting and its
        // strings may be gone when the GUI thread's event loop gets to the call.
        if (QThread::currentThread() == qApp->thread())
            ShowWarning(title, text);
        else
            QMetaObject::invokeMethod(qApp, [title, text] { ShowWarning(title, text); }, Qt::QueuedConnection);
    });
}
