#include "uDLGSetMXCollection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "uDialogUtil.h"

TfrmDLGSetMXCollection::TfrmDLGSetMXCollection(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGSetMXCollection"));
    setWindowTitle(QStringLiteral("Set Murafin Collection"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    auto* lay = new QVBoxLayout(this);
    auto* form = new QFormLayout;

    auto* fileRow = new QHBoxLayout;
    feFilename = new QLineEdit(this);
    feFilename->setObjectName(QStringLiteral("feFilename"));
    feFilename->setPlaceholderText(QStringLiteral("Enter Filename, or use button to browse"));
    feFilename->setMinimumWidth(360);
    btnBrowse = new QToolButton(this);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(QStringLiteral("Click to browse"));
    fileRow->addWidget(feFilename, 1);
    fileRow->addWidget(btnBrowse);
    form->addRow(QStringLiteral("Collection Filename : "), fileRow);
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString start = feFilename->text().isEmpty() ? QString() : QFileInfo(feFilename->text()).absolutePath();
        const QString name = QFileDialog::getOpenFileName(
            this, QStringLiteral("Select Collection File"), start,
            FilterToQt(QStringLiteral("arvoPelar Collection File|*.pzCollection")));
        if (!name.isEmpty())
            feFilename->setText(name);
    });

    chkRandom = new QCheckBox(QStringLiteral("Use Random Section ? "), this);
    chkRandom->setObjectName(QStringLiteral("chkRandom"));
    form->addRow(QStringLiteral("Random Section : "), chkRandom);

    auto* sectionRow = new QHBoxLayout;
    cboSections = new QComboBox(this);
    cboSections->setObjectName(QStringLiteral("cboSections"));
    cboGUID = new QComboBox(this);
    cboGUID->setObjectName(QStringLiteral("cboGUID"));
    cboGUID->setVisible(false);
    sectionRow->addWidget(cboSections, 1);
    sectionRow->addWidget(cboGUID);
    form->addRow(QStringLiteral("Section : "), sectionRow);

    lay->addLayout(form);
    lay->addWidget(MakeOkCancelPanel(this));
    setFixedSize(sizeHint());
}
