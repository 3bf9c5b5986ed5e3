#pragma once
// The editor of one search criterion: a type and, on the page of that type, its value and
// (size, width, height) its comparison.
#include <QDialog>

#include "uSearchInDirectories.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class TfrmDLGSearchCriteria : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGSearchCriteria(QWidget* parent = nullptr);

    QComboBox* cboType;
    QStackedWidget* nbType;
    QLineEdit* txtFilename;
    QLineEdit* txtFilename1;
    QSpinBox* seFileSize;
    QComboBox* cboFileSizeType;
    QSpinBox* seImageWidth;
    QComboBox* cboWidthType;
    QSpinBox* seImageHeight;
    QComboBox* cboHeightType;
    QDateEdit* deDateModified;
    QDateEdit* deDateCreated;
    QSpinBox* seMP;

    // Shows the row's type and page with its values. A row of unknown type shows "Filename".
    void SetCriterion(const TSearchCriterion& row);
    // The row the editor describes; an empty Type when no type is chosen.
    TSearchCriterion Criterion() const;
};
