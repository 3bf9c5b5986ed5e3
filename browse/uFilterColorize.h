#pragma once
// Colorize toward a colour chosen on a colour picker or a palette of named colours; the
// preview follows every change of the selected colour.
#include <QColor>

#include "uFilterDialog.h"

class QColorDialog;
class QLabel;
class QTableWidget;

class TfrmFilterColorize : public TfrmFilterDialog {
    Q_OBJECT
public:
    explicit TfrmFilterColorize(QWidget* parent = nullptr);
    QColorDialog* clrPicker;
    QTableWidget* clrPresets;
    QLabel* clrSelected;
    QLabel *lblRed, *lblGreen, *lblBlue;
    // The palette texts: seven colour names, then "$RRGGBB" of every named CSS colour.
    static QStringList PaletteTexts();
    QColor SelectedColor() const { return m_selected; }
    void SetSelectedColor(const QColor& c);
    QImage Filter(const QImage& source) const override;

private:
    void clrSelectedColorChange();
    QColor m_selected;
};
