/*
 * Edits one search criterion by showing a type list above a stack of pages, one page for each
 * type. The index of the type is the link between everything here: the combo box entry, the
 * stacked page, the entry in SearchCriterionTypes() and the case numbers in SetCriterion() and
 * Criterion() must all keep the same order. SetCriterion() spreads a row over the widgets and
 * Criterion() builds a row from the page in view, so values typed on other pages are left out.
 * Whoever opens the dialog reads the row after it is accepted.
 */
#include "uDLGSearchCriteria.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <climits>

#include "foundation/uDialogUtil.h"

namespace {

// Appends a page, so the order of the calls fixes the page index. The comparison row appears only
// when a combo box is passed.
QWidget* page(QStackedWidget* nb, const QString& label, QWidget* field, const QString& compareLabel = {},
              QComboBox* compare = nullptr)
{
    auto* w = new QWidget(nb);
    auto* form = new QFormLayout(w);
    form->addRow(label, field);
    if (compare)
        form->addRow(compareLabel, compare);
    nb->addWidget(w);
    return w;
}

QSpinBox* numberField(QWidget* parent)
{
    // Starts at 0, so a negative number in a row is shown as 0.
    auto* s = new QSpinBox(parent);
    s->setRange(0, INT_MAX);
    s->setGroupSeparatorShown(false);
    return s;
}

QComboBox* compareCombo(QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->addItems(SearchComparisons());
    c->setCurrentIndex(0);
    return c;
}

QDateEdit* dateField(QWidget* parent)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    return d;
}

void presetCompare(QComboBox* combo, const QString& text)
{
    // The comparison is matched by its exact text after trimming; an unknown or empty one leaves
    // the current choice, which is the first in a new dialog.
    const int i = SearchComparisons().indexOf(text.trimmed());
    if (i >= 0)
        combo->setCurrentIndex(i);
}

} // namespace

TfrmDLGSearchCriteria::TfrmDLGSearchCriteria(QWidget* parent) : QDialog(parent ? parent : DialogParent())
{
    setWindowTitle(QStringLiteral("Search Criteria"));
    auto* lay = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    cboType = new QComboBox(this);
    cboType->addItems(SearchCriterionEditorTypes());
    top->addRow(QStringLiteral("Criteria Type : "), cboType);
    lay->addLayout(top);

    // The pages are added in the order of the type list: 0 filename, 1 extension, 2 file size, 3
    // width, 4 height, 5 modified, 6 created, 7 megapixels. A new type needs its page at the
    // matching place and a case in both switches below.
    nbType = new QStackedWidget(this);
    txtFilename = new QLineEdit(this);
    page(nbType, QStringLiteral("Filename (Contains) : "), txtFilename);
    txtFilename1 = new QLineEdit(this);
    page(nbType, QStringLiteral("File Extension (Contains) : "), txtFilename1);
    seFileSize = numberField(this);
    cboFileSizeType = compareCombo(this);
    page(nbType, QStringLiteral("File Size : "), seFileSize, QStringLiteral("Size Criteria : "), cboFileSizeType);
    seImageWidth = numberField(this);
    cboWidthType = compareCombo(this);
    page(nbType, QStringLiteral("Image Width : "), seImageWidth, QStringLiteral("Criteria : "), cboWidthType);
    seImageHeight = numberField(this);
    cboHeightType = compareCombo(this);
    page(nbType, QStringLiteral("Image Height : "), seImageHeight, QStringLiteral("Criteria : "), cboHeightType);
    deDateModified = dateField(this);
    page(nbType, QStringLiteral("Date Modified : "), deDateModified);
    deDateCreated = dateField(this);
    page(nbType, QStringLiteral("Date Created : "), deDateCreated);
    seMP = numberField(this);
    page(nbType, QStringLiteral("Megapixels : "), seMP);
    lay->addWidget(nbType);
    lay->addStretch(1);
    lay->addWidget(MakeOkCancelPanel(this));

    // The combo box reports -1 when nothing is chosen; the last page then stays in view.
    connect(cboType, &QComboBox::currentIndexChanged, nbType, [this](int i) {
        if (i >= 0)
            nbType->setCurrentIndex(i);
    });
    cboType->setCurrentIndex(0);
    nbType->setCurrentIndex(0);
    txtFilename->setFocus();
    resize(420, 200);
}

void TfrmDLGSearchCriteria::SetCriterion(const TSearchCriterion& row)
{
    // indexOf() gives -1 for an unknown type and qMax turns that into 0, so the row's first
    // parameter lands in the filename field.
    const int type = qMax(0, SearchCriterionTypes().indexOf(row.Type));
    cboType->setCurrentIndex(type);
    nbType->setCurrentIndex(type);
    // Number and date are both parsed up front although one case uses at most one of them. Text
    // that is no number gives 0.
    const int number = row.Param1.trimmed().toInt();
    const QDate date = SearchDateFromText(row.Param1);
    switch (type) {
    case 0: txtFilename->setText(row.Param1); break;
    case 1: txtFilename1->setText(row.Param1); break;
    case 2: seFileSize->setValue(number); presetCompare(cboFileSizeType, row.Param2); break;
    case 3: seImageWidth->setValue(number); presetCompare(cboWidthType, row.Param2); break;
    case 4: seImageHeight->setValue(number); presetCompare(cboHeightType, row.Param2); break;
    // A date that cannot be parsed leaves the field as it is, which is today's date in a new
    // dialog.
    case 5: if (date.isValid()) deDateModified->setDate(date); break;
    case 6: if (date.isValid()) deDateCreated->setDate(date); break;
    case 7: seMP->setValue(number); break;
    default: break;
    }
}

TSearchCriterion TfrmDLGSearchCriteria::Criterion() const
{
    const int type = cboType->currentIndex();
    // The empty row has an empty Type, which the search dialog tests for before it accepts the
    // criterion.
    if (type < 0 || type >= SearchCriterionTypes().size())
        return {};
    TSearchCriterion row;
    row.Type = SearchCriterionTypes().at(type);
    switch (type) {
    case 0: row.Param1 = txtFilename->text(); break;
    case 1: row.Param1 = txtFilename1->text(); break;
    // The comparison is stored as its displayed text, the same text presetCompare() looks up when
    // the row is edited again.
    case 2: row.Param1 = QString::number(seFileSize->value()); row.Param2 = cboFileSizeType->currentText(); break;
    case 3: row.Param1 = QString::number(seImageWidth->value()); row.Param2 = cboWidthType->currentText(); break;
    case 4: row.Param1 = QString::number(seImageHeight->value()); row.Param2 = cboHeightType->currentText(); break;
    case 5: row.Param1 = SearchDateText(deDateModified->date()); break;
    case 6: row.Param1 = SearchDateText(deDateCreated->date()); break;
    case 7: row.Param1 = QString::number(seMP->value()); break;
    default: break;
    }
    return row;
}
