#pragma once
// TfrmDLGComicProperties: the properties of one comic of a comic library (file details,
// general properties, people and characters, summary, notes, review). The dialog is passive:
// ShowComicProperties fills it from the library entry and, on OK, writes it back.
#include <QDialog>
#include <QHash>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;
class QSpinBox;
class QCheckBox;
class QTreeWidget;
class QStackedWidget;
class IVistrelServices;

class TfrmDLGComicProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGComicProperties(QWidget* parent = nullptr);

    QLabel *lblTitle, *lblAdded, *lblFormat, *lblPages, *lblFilename, *lblModified, *lblSize, *stRating;
    QLineEdit *txtTitle, *txtWeb, *txtSummary, *txtTags, *txtStoryArc, *txtUniverse, *txtPencilier, *txtInker,
        *txtColorArtist, *txtLetterer, *txtCoverArtist, *txtEditor, *txtMainCharacter, *txtScanner;
    QScrollBar* sbRating;
    QComboBox *cboSeries, *cboPublisher, *cboImprint, *cboGenre, *cboManga, *cboLanguage, *txtAuthor;
    QSpinBox *seVolume, *seVolumeOf, *seReadingOrder;
    QCheckBox *chkSeriesComplete, *chkBlackAndWhite;
    QPlainTextEdit *memCharacters, *memTeams, *memSummary, *memNotes, *memReview;
    QTreeWidget* tvSelector;
    QStackedWidget* nbSelector;

    void sbRatingChange();
    void txtTitleChange();
};

// Shows the properties of the library entry (section entryKey of libraryFile) for the comic
// file and writes them back on OK. False when cancelled or the file could not be written.
bool ShowComicProperties(IVistrelServices& services, const QString& libraryFile, const QString& entryKey,
                         const QString& comicFile, int pageCount, bool readOnlyCaption);
