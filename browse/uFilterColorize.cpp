/*
 * Lets the user choose one colour, on an embedded colour picker or in a grid of presets, and tints
 * the picture with it. Both controls lead to SetSelectedColor, which keeps the colour in
 * m_selected, repaints the swatch and, through clrSelectedColorChange, updates the component
 * labels and runs the preview. Filter reads only m_selected, so that field has to be set before a
 * preview starts.
 */
#include "uFilterColorize.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/uColorText.h"
#include "uFilters.h"

namespace {
constexpr int kPaletteColumns = 16;

// Texts beginning with "$" hold red, green and blue in that order, so swapping the sign for "#" is
// enough for QColor. Other texts are colour names resolved by ColorText, with black as the
// fallback.
QColor paletteColor(const QString& text)
{
    if (text.startsWith(QLatin1Char('$')))
        return QColor(QLatin1Char('#') + text.mid(1));
    return ColorText::ToQColor(ColorText::StringToColorDef(text, ColorText::clBlack));
}
}

// Builds the list in display order without removing repeats: white appears both as "clWhite" and
// as "$FFFFFF".
QStringList TfrmFilterColorize::PaletteTexts()
{
    QStringList out = {"clWhite", "clBlack", "clRed", "clGreen", "clBlue", "clYellow", "clNavy"};
    for (const QString& name : QColor::colorNames()) {
        const QColor c(name);
        // Two digits per component with a zero fill keep the text at six digits; navy (0, 0, 128)
        // becomes "$000080".
        out << QStringLiteral("$%1%2%3")
                   .arg(c.red(), 2, 16, QLatin1Char('0'))
                   .arg(c.green(), 2, 16, QLatin1Char('0'))
                   .arg(c.blue(), 2, 16, QLatin1Char('0'))
                   .toUpper();
    }
    return out;
}

TfrmFilterColorize::TfrmFilterColorize(QWidget* parent) : TfrmFilterDialog(QStringLiteral("Colorize Image"), false, parent)
{
    clrPicker = new QColorDialog(this);
    clrPicker->setObjectName(QStringLiteral("clrPicker"));
    clrPicker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    // A QColorDialog is a window by default; this flag lets it sit in the form row as an ordinary
    // child widget.
    clrPicker->setWindowFlags(Qt::Widget);
    clrPicker->setStyleSheet(QStringLiteral("QLabel { color: black; } QColorDialog { background: #DDDDDD; }"));
    const QStringList texts = PaletteTexts();
    // The row count is rounded up so a partly filled last row still exists: 20 texts would need
    // (20 + 15) / 16 = 2 rows.
    clrPresets = new QTableWidget((int(texts.size()) + kPaletteColumns - 1) / kPaletteColumns, kPaletteColumns, this);
    clrPresets->setObjectName(QStringLiteral("clrPresets"));
    clrPresets->horizontalHeader()->hide();
    clrPresets->verticalHeader()->hide();
    clrPresets->horizontalHeader()->setDefaultSectionSize(16);
    clrPresets->verticalHeader()->setDefaultSectionSize(16);
    clrPresets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clrPresets->setFixedHeight(16 * 5 + 4);
    for (int i = 0; i < texts.size(); ++i) {
        auto* item = new QTableWidgetItem;
        item->setBackground(paletteColor(texts[i]));
        item->setToolTip(texts[i]);
        item->setData(Qt::UserRole, paletteColor(texts[i]));
        // Fills row by row; entry 20 lands in row 1, column 4.
        clrPresets->setItem(i / kPaletteColumns, i % kPaletteColumns, item);
    }
    clrSelected = new QLabel(this);
    clrSelected->setObjectName(QStringLiteral("clrSelected"));
    clrSelected->setFixedSize(32, 32);
    lblRed = new QLabel(this);
    lblGreen = new QLabel(this);
    lblBlue = new QLabel(this);
    auto* side = new QHBoxLayout;
    side->addWidget(clrSelected);
    auto* rgb = new QVBoxLayout;
    rgb->addWidget(lblRed);
    rgb->addWidget(lblGreen);
    rgb->addWidget(lblBlue);
    side->addLayout(rgb);
    side->addStretch();
    m_rows->addRow(clrPicker);
    m_rows->addRow(clrPresets);
    m_rows->addRow(side);
    connect(clrPicker, &QColorDialog::currentColorChanged, this, [this](const QColor& c) { SetSelectedColor(c); });
    connect(clrPresets, &QTableWidget::cellClicked, this, [this](int r, int c) {
        // Cells after the last text have no item, so a click there does nothing.
        if (QTableWidgetItem* it = clrPresets->item(r, c)) {
            const QColor col = it->data(Qt::UserRole).value<QColor>();
            // This already reaches SetSelectedColor through currentColorChanged; the direct call
            // below then finds the same colour and returns, so the filter runs once.
            clrPicker->setCurrentColor(col);
            SetSelectedColor(col);
        }
    });
    // The swatch starts at the picker's colour; no preview runs until the user picks one.
    m_selected = clrPicker->currentColor();
    clrSelected->setStyleSheet(QStringLiteral("background: %1;").arg(m_selected.name()));
}

void TfrmFilterColorize::SetSelectedColor(const QColor& c)
{
    // Stops repeated signals for the same colour from filtering the picture again.
    if (c == m_selected)
        return;
    m_selected = c;
    clrSelected->setStyleSheet(QStringLiteral("background: %1;").arg(c.name()));
    clrSelectedColorChange();
}

void TfrmFilterColorize::clrSelectedColorChange()
{
    lblRed->setText(QStringLiteral("Red : ") + QString::number(m_selected.red()));
    lblGreen->setText(QStringLiteral("Green : ") + QString::number(m_selected.green()));
    lblBlue->setText(QStringLiteral("Blue : ") + QString::number(m_selected.blue()));
    ApplyPreview();
}

QImage TfrmFilterColorize::Filter(const QImage& source) const { return Filters::Colorize(source, m_selected); }
