#pragma once
// TfrmDLGCategorySelect: the single-choice category picker ("Select Category"): the category
// names in an owner-drawn list of alternating grey rows, OK enabled only while a name is
// chosen.
#include <QDialog>

class QListWidget;
class QPushButton;
class QTimer;
class IHost;

class TfrmDLGCategorySelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGCategorySelect(QWidget* parent = nullptr);
    void SetNames(const QStringList& names);
    // The chosen name; empty when none is selected.
    QString Chosen() const;
    QListWidget* lbCats;
    QPushButton* btnOK;

public slots:
    void tmrUpdateTimer();
};

// Shows the picker over the names; the chosen name on OK, empty otherwise.
QString PickCategoryName(IHost& host, const QStringList& names, const QString& caption = QString());
