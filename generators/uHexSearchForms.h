#pragma once
// The find and replace dialogs of the hex editor tabs. Find returns 6 (Find), replace
// returns 6 (Replace) or 10 (Replace All); Cancel returns 2. One instance of each serves all
// hex tabs and keeps its texts and options between uses.
#include <QDialog>

#include "uHexEditor.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QPushButton;
class QRadioButton;

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    enum { mrFind = 6, mrCancel = 2, mrReplaceAll = 10 };
    explicit TSearchForm(QWidget* parent = nullptr);

    // Fills the controls from the record; "Selected only" needs a selection.
    virtual void SetData(const THexSearchData& data, bool selAvail);
    // Copies texts and the dialog's options into the record, keeping the options it does not show.
    virtual void GetData(THexSearchData& data) const;

    QComboBox* cbTextToFind;
    QCheckBox* chkMatchCase;
    QCheckBox* chkHexaSearch;
    QRadioButton* rbForward;
    QRadioButton* rbBackward;
    QRadioButton* rbGlobal;
    QRadioButton* rbSelectedOnly;
    QRadioButton* rbFromCursor;
    QRadioButton* rbEntireScope;
    QPushButton* btnFind;
    QPushButton* btnCancel;

protected:
    static void remember(QComboBox* combo);
    QGridLayout* m_grid;
    QHBoxLayout* m_buttons;
};

class TReplaceForm : public TSearchForm {
    Q_OBJECT
public:
    explicit TReplaceForm(QWidget* parent = nullptr);
    void SetData(const THexSearchData& data, bool selAvail) override;
    void GetData(THexSearchData& data) const override;

    QComboBox* cbTextToReplace;
    QCheckBox* chkPromptOnReplace;
    QPushButton* btnReplaceAll;
};

// The shared instances, made on first use.
TSearchForm* SearchForm();
TReplaceForm* ReplaceForm();
