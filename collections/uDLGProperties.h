#pragma once
// The collection properties dialog (general fields, notes, licence, dates) and the helpers
// both property dialogs use to open web and mail links.
#include <QDialog>
#include <QUrl>
#include <functional>
#include <optional>

#include "foundation/uCollectionFile.h"

class IHost;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;
class TCollectionDocument;

class TfrmDLGProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGProperties(IHost& host, QWidget* parent = nullptr);
    void SetRecord(const recCollectionProperties& p);
    // The record with the edited fields (dates and GUID as given to SetRecord).
    recCollectionProperties Record() const;

    QTreeWidget* tvSelector;
    QStackedWidget* nbPages;
    QLineEdit *edtName, *edtAuthor, *edtEMail, *edtWebsite, *edtCopyright, *edtTags, *edtID;
    QCheckBox* chkNSFW;
    QPlainTextEdit *memNotes, *memLicense;
    QDateEdit *dtCreated, *dtModified, *dtPublished;

private:
    QWidget* memoPage(QPlainTextEdit*& memo, const QString& clearQuestion);
    IHost& m_host;
    recCollectionProperties m_record;
};

// Opens a typed web address only when it is an http or https URL; true when opened.
bool OpenWebLink(const QString& text);
// Opens "mailto:" for an address containing "@"; true when opened.
bool OpenMailLink(const QString& address);
// How links are opened (tests replace it).
extern std::function<void(const QUrl&)> OpenExternalLink;

// Shows the dialog for an open document; OK writes notes, licence and properties through the
// document, Cancel writes nothing. Returns the record now in force.
recCollectionProperties ShowCollectionProperties(IHost& host, TCollectionDocument& doc, const QString& caption);
