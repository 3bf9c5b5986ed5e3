/*
 * Builds the form that collects the choices for a Windows icon file: output and source names,
 * colour depths by sizes, and how to resample. Depths and Sizes define the grid, and the
 * constructor makes one check box per pair, kept in m_boxes for the bulk buttons and named so that
 * SizeBox can find it. The two lists are therefore the base for layout, names and default ticks
 * alike.
 */
#include "uDLGIconGenerator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uDialogUtil.h"
#include "foundation/uHost.h"
#include "foundation/uResample.h"

// The order is that of the grid rows. 16 and 256 stand for numbers of colours, as the row labels
// show, while 1, 24 and 32 are bits. The list is built on the first call and lives until the
// program ends, so the reference stays valid.
const QList<int>& TfrmDLGIconGenerator::Depths()
{
    static const QList<int> d{1, 16, 256, 24, 32};
    return d;
}

const QList<int>& TfrmDLGIconGenerator::Sizes()
{
    static const QList<int> s{16, 24, 32, 40, 48, 64, 128, 256};
    return s;
}

TfrmDLGIconGenerator::TfrmDLGIconGenerator(IHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmDLGIconGenerator"));
    setWindowTitle(QStringLiteral("Icon Generator"));
    auto* lay = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral(" Icon Generator"), this);
    header->setObjectName(QStringLiteral("pnlHeader"));
    QFont hf = header->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    header->setFont(hf);
    lay->addWidget(header);

    // The edit parameter refers to the member, which is set here; the click handler captures the
    // plain pointer e instead, as it runs long after this call. The returned row has no parent
    // until addRow takes it over.
    auto fileRow = [this](QLineEdit*& edit, const char* name, const QString& hint, bool save) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(hint);
        auto* b = new QToolButton(this);
        b->setText(QStringLiteral("..."));
        QLineEdit* e = edit;
        connect(b, &QToolButton::clicked, this, [this, e, save] {
            const QString f = save ? m_host.ChooseSaveFile(QStringLiteral("Create Icon FIle"),
                                                           QStringLiteral("Windows Icon Files|*.ico"), e->text(), true)
                                   : m_host.ChooseOpenFile(
                                         QStringLiteral("Select Source Image"),
                                         QStringLiteral("Known Image Formats|*.jpg;*.jpeg;*.jpe;*.webp;*.avif;*.png;*.bmp"),
                                         e->text());
            if (!f.isEmpty())
                e->setText(f);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(b);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Output Filename : "),
                 fileRow(feIconFilename, "feIconFilename", QStringLiteral("Enter Output filename or click button to browse"), true));

    auto* gridBox = new QWidget(this);
    auto* grid = new QGridLayout(gridBox);
    grid->setContentsMargins(0, 0, 0, 0);
    // Must run parallel to Depths: the loop below uses one index r for both.
    const QStringList rowLabels{QStringLiteral("1-Bit"), QStringLiteral("16 Clrs"), QStringLiteral("256 Clrs"),
                                QStringLiteral("24-Bit"), QStringLiteral("32-Bit")};
    for (int c = 0; c < Sizes().size(); ++c)
        grid->addWidget(new QLabel(QStringLiteral("%1x%1").arg(Sizes()[c]), gridBox), 0, c + 1, Qt::AlignCenter);
    for (int r = 0; r < Depths().size(); ++r) {
        grid->addWidget(new QLabel(rowLabels[r], gridBox), r + 1, 0);
        for (int c = 0; c < Sizes().size(); ++c) {
            auto* box = new QCheckBox(gridBox);
            // Depth and size are joined without a separator, so 32 and 48 give "chk3248". SizeBox
            // builds the same string, and both must change together.
            box->setObjectName(QStringLiteral("chk%1%2").arg(Depths()[r]).arg(Sizes()[c]));
            // Ticks 24 and 32 bit at every size but 40 to start with, which makes 14 of the 40
            // boxes.
            box->setChecked((Depths()[r] == 24 || Depths()[r] == 32) && Sizes()[c] != 40);
            grid->addWidget(box, r + 1, c + 1, Qt::AlignCenter);
            m_boxes << box;
        }
    }
    auto* buttons = new QVBoxLayout;
    btnCheckAll = new QPushButton(QStringLiteral("Check &All"), this);
    btnCheckNone = new QPushButton(QStringLiteral("Check &None"), this);
    btnCheckInvert = new QPushButton(QStringLiteral("&Invert"), this);
    btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
    btnCheckNone->setObjectName(QStringLiteral("btnCheckNone"));
    btnCheckInvert->setObjectName(QStringLiteral("btnCheckInvert"));
    buttons->addWidget(btnCheckAll);
    buttons->addWidget(btnCheckNone);
    buttons->addWidget(btnCheckInvert);
    buttons->addStretch(1);
    auto* gridRow = new QHBoxLayout;
    gridRow->addWidget(gridBox, 1);
    gridRow->addLayout(buttons);
    form->addRow(QStringLiteral("Sizes/Colors : "), gridRow);
    connect(btnCheckAll, &QPushButton::clicked, this, [this] { for (QCheckBox* b : m_boxes) b->setChecked(true); });
    connect(btnCheckNone, &QPushButton::clicked, this, [this] { for (QCheckBox* b : m_boxes) b->setChecked(false); });
    connect(btnCheckInvert, &QPushButton::clicked, this, [this] { for (QCheckBox* b : m_boxes) b->setChecked(!b->isChecked()); });

    form->addRow(QStringLiteral("Source Filename : "),
                 fileRow(feSourceFilename, "feSourceFilename", QStringLiteral("Enter Source filename or click button to browse"), false));
    chkPadWithTransparency = new QCheckBox(QStringLiteral("Pad with Transparency to Keep Aspect Ratio ? "), this);
    chkPadWithTransparency->setObjectName(QStringLiteral("chkPadWithTransparency"));
    chkPadWithTransparency->setChecked(true);
    // The keep-aspect box starts unticked and its toggled signal fires only on a change, so the
    // matching disabled state is set by hand. The padding box keeps its tick while disabled, so
    // isChecked returns true even then.
    chkPadWithTransparency->setEnabled(false);
    form->addRow(QStringLiteral("Aspect Ratio Padding : "), chkPadWithTransparency);
    cboResampleFilter = new QComboBox(this);
    cboResampleFilter->setObjectName(QStringLiteral("cboResampleFilter"));
    cboResampleFilter->addItems({QStringLiteral("Box"), QStringLiteral("Linear"), QStringLiteral("Hal fCosine"),
                                 QStringLiteral("Cosine"), QStringLiteral("Bicubic"), QStringLiteral("Mitchell"),
                                 QStringLiteral("Spline"), QStringLiteral("Lanczos2"), QStringLiteral("Lanczos3"),
                                 QStringLiteral("Lanczos4"), QStringLiteral("Best Quality")});
    // Index 10 is the last of the eleven entries, "Best Quality"; an entry added above it would
    // shift the default.
    cboResampleFilter->setCurrentIndex(10);
    form->addRow(QStringLiteral("Resampling Filter : "), cboResampleFilter);
    chkKeepAspectRatio = new QCheckBox(QStringLiteral("Keep Aspect Ratio ? "), this);
    chkKeepAspectRatio->setObjectName(QStringLiteral("chkKeepAspectRatio"));
    connect(chkKeepAspectRatio, &QCheckBox::toggled, chkPadWithTransparency, &QWidget::setEnabled);
    form->addRow(QStringLiteral("Keep Aspect Ratio : "), chkKeepAspectRatio);
    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));
    feIconFilename->setFocus();
}

// Looks the box up by name through all descendants, which is needed because its parent is the grid
// widget and not the dialog. A pair outside Depths and Sizes gives null, as with depth 8 and size
// 16.
QCheckBox* TfrmDLGIconGenerator::SizeBox(int depth, int size) const
{
    return findChild<QCheckBox*>(QStringLiteral("chk%1%2").arg(depth).arg(size));
}
