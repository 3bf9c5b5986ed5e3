#pragma once
// TfrmDLGLibProperties: the descriptive properties of a comic library as a whole (title,
// maintainer, contact addresses, category, tags, description, notes) and its dates.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class IVistrelServices;

class TfrmDLGLibProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGLibProperties(QWidget* parent = nullptr);
    QLineEdit *txtTitle, *txtSummary, *txtAuthor, *txtWeb, *txtEMail, *txtRequests, *txtTags;
    QComboBox *cboCategory, *cboSubCategory;
    QPlainTextEdit *memDescription, *memNotes;
    QLineEdit *txtCreated, *txtCreatedBy, *txtModified, *txtModifiedBy, *txtEntries;
};

// Fills the dialog from the library file, shows it and on OK writes [Properties],
// [Properties_Notes] and the category suggestions. False when cancelled or not written.
bool ShowLibraryProperties(IVistrelServices& services, const QString& libraryFile, int entries);
