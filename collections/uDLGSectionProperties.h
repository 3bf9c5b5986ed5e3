#pragma once
// The section properties dialog: general fields, the featured subject, an associated folder
// and the section's notes. The category and featured-subject suggestion lists and the saved
// featured subjects live in the main settings ([CategoryMRU], [FeaturedMRU], [Featured_<name>]).
#include <QDialog>

#include "foundation/uCollectionFile.h"

class IHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QTabWidget;

class TfrmDLGSectionProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGSectionProperties(IHost& host, QWidget* parent = nullptr);
    void SetValues(const QString& title, const recSectionProperties& p, const QString& tags, const QStringList& notes);
    recSectionProperties Values() const;
    QString Tags() const;
    QStringList Notes() const;

    // Loads or saves the featured subject named in the drop-down.
    void LoadFeatured();
    void SaveFeatured();

    QTabWidget* pcPages;
    QLineEdit *edtTitle, *edtAuthor, *edtSummary, *edtTags, *edtCopyright, *edtURL, *edtEMail, *edtAssociated;
    QComboBox *cboCategory, *cboSubCategory, *cboFeatured;
    QLabel* lblRating;
    QSlider* tbRating;
    QPlainTextEdit *memDesc, *memBio, *memNotes;

protected:
    void done(int r) override;

private:
    IHost& m_host;
};

// Reads a suggestion list from the main settings without blanks and duplicates (ignoring case,
// first kept).
QStringList CleanSuggestionList(const QStringList& list);
