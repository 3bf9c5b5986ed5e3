/*
 * Provides the common frame of the filter dialogs: two pictures, parameter rows and buttons.
 * SetSource fills both bitmaps, ApplyPreview passes SourceBitmap to the subclass's Filter and
 * keeps the outcome in ResultBitmap, and done brings that bitmap up to date before an accepted
 * dialog closes. Each run starts from SourceBitmap, so effects do not pile up from one preview to
 * the next. PreviewStale links the parameter controls with the timer that exists in deferred
 * dialogs.
 */
#include "uFilterDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uImageIO.h"

namespace {
constexpr int kPictureSide = 260;
}

TfrmFilterDialog::TfrmFilterDialog(const QString& caption, bool deferred, QWidget* parent)
    : QDialog(parent ? parent : DialogParent()), m_deferred(deferred)
{
    setWindowTitle(caption);
    setStyleSheet(QStringLiteral("QDialog { background: #1E1E1E; } QLabel { color: white; }"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* pnlSource = new QWidget(this);
    pnlSource->setObjectName(QStringLiteral("pnlSource"));
    auto* pnlOutput = new QWidget(this);
    pnlOutput->setObjectName(QStringLiteral("pnlOutput"));
    for (auto [pnl, name] : {std::pair{pnlSource, "imgSource"}, std::pair{pnlOutput, "imgOutput"}}) {
        auto* l = new QVBoxLayout(pnl);
        auto* img = new QLabel(pnl);
        img->setObjectName(QString::fromLatin1(name));
        img->setFixedSize(kPictureSide, kPictureSide);
        img->setAlignment(Qt::AlignCenter);
        img->setStyleSheet(QStringLiteral("background: #2A2A2A;"));
        l->addWidget(img);
        top->addWidget(pnl);
        (name[3] == 'S' ? imgSource : imgOutput) = img;
    }
    lay->addLayout(top);
    m_rows = new QFormLayout;
    lay->addLayout(m_rows);
    auto* buttons = MakeOkCancelPanel(this);
    if (deferred) {
        BitBtn1 = buttons->addButton(QStringLiteral("&Refresh"), QDialogButtonBox::ActionRole);
        connect(BitBtn1, &QPushButton::clicked, this, [this] {
            tmrPreview->stop();
            ApplyPreview();
        });
        tmrPreview = new QTimer(this);
        tmrPreview->setInterval(5000);
        // The timer repeats, but a tick without a changed value costs no filtering.
        connect(tmrPreview, &QTimer::timeout, this, [this] {
            if (PreviewStale)
                ApplyPreview();
        });
        tmrPreview->start();
    }
    lay->addWidget(buttons);
}

void TfrmFilterDialog::SetSource(const QImage& image)
{
    SourceBitmap = image;
    ResultBitmap = image;
    showPicture(imgSource, image);
    showPicture(imgOutput, image);
}

void TfrmFilterDialog::showPicture(QLabel* target, const QImage& image)
{
    if (image.isNull()) {
        target->clear();
        return;
    }
    // The size is already proportional to the label's fixed square, so the scaling below may
    // ignore the aspect ratio. An empty size clears the label.
    const QSize s = ProportionalSize(image.size(), target->size());
    if (s.isEmpty()) {
        target->clear();
        return;
    }
    target->setPixmap(QPixmap::fromImage(image.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TfrmFilterDialog::ApplyPreview()
{
    // Stopped during the run and started again afterwards, so the next full interval counts from
    // the end of the filtering, however long it took.
    if (tmrPreview)
        tmrPreview->stop();
    if (PreviewUseful()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ResultBitmap = Filter(SourceBitmap);
        showPicture(imgOutput, ResultBitmap);
        QApplication::restoreOverrideCursor();
    }
    // Cleared even when PreviewUseful refused the run; otherwise each tick would try again.
    PreviewStale = false;
    if (tmrPreview)
        tmrPreview->start();
}

void TfrmFilterDialog::done(int result)
{
    // Values entered since the last preview still count: OK gives what they describe.
    if (result == mrOK && PreviewStale)
        ApplyPreview();
    // Comes last so that ResultBitmap is final when the host is told of the close; cancelling
    // skips the filtering.
    QDialog::done(result);
}
