#pragma once
// Editor for a comma-separated tag or word text, one entry per row.
#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

class TfrmDLGTagEdit : public QDialog {
    Q_OBJECT
public:
    enum Mode { Tags = 1, Words = 3 };
    explicit TfrmDLGTagEdit(Mode mode, QWidget* parent = nullptr);

    // Fills the list from a comma-separated text.
    void SetText(const QString& text);
    // The non-empty entries joined by "," (lower-cased in tag mode).
    QString JoinedText() const;
    // Lower-cases (tag mode), trims and strips line breaks and tabs.
    QString CleanEntry(const QString& entry) const;

    QLabel* stTag;
    QPlainTextEdit* txtTag;
    QToolButton* btnAddTagsEdit;
    QToolBar* tbTags;
    QToolButton* btnAdd;
    QToolButton* btnLoadTagList;  // deletes the selected rows
    QToolButton* btnEdit;
    QListWidget* lbTags;

public slots:
    void btnAddClick();
    void btnDeleteClick();
    void btnEditClick();

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    Mode m_mode;
};

// On OK the edited entries joined by ","; on Cancel the text as given.
QString EditTags(const QString& text);
QString EditWords(const QString& text);
