#pragma once
// Replaces one opaque colour by another, previewed when either colour changes; both colours
// are kept in the main INI file.
#include <QColor>

#include "uFilterDialog.h"

class QPushButton;

class TfrmFilterReplaceColor : public TfrmFilterDialog {
    Q_OBJECT
public:
    explicit TfrmFilterReplaceColor(QWidget* parent = nullptr);
    QPushButton* cbFrom;
    QPushButton* cbTo;
    QColor FromColor() const { return m_from; }
    QColor ToColor() const { return m_to; }
    void SetColors(const QColor& from, const QColor& to);
    void LoadSettings() override;
    void StoreSettings() override;
    QImage Filter(const QImage& source) const override;

private:
    void cbFromColorChanged();
    QColor m_from = Qt::black, m_to = Qt::white;
};
