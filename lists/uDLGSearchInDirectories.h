#pragma once
// The folder search dialog: a folder, a filter and a list of criteria in; the matching
// images out, listed as they are found. The search runs as a job off the GUI thread with a
// progress bar and Stop; the criteria can be kept as named presets in the main INI file.
#include <QDialog>
#include <QFutureWatcher>
#include <functional>
#include <memory>

#include "foundation/uBigIni.h"
#include "uSearchInDirectories.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class IVistrelServices;

class TfrmDLGSearchInDirectories : public QDialog {
    Q_OBJECT
public:
    // iniFile: the main INI file holding the dialog's settings and the presets.
    TfrmDLGSearchInDirectories(IVistrelServices& services, const QString& iniFile, QWidget* parent = nullptr);
    ~TfrmDLGSearchInDirectories() override;

    QTabWidget* pcMain;
    QWidget *tsGeneralOptions, *tsCriteria, *tsOutput;
    QLineEdit* deSource;
    QCheckBox* chkRecurse;
    QComboBox* cboFilter;
    QLineEdit* txtSearchExt;
    QCheckBox* chkAND;
    QTreeWidget* lvCriteria;
    QComboBox* cboPreset;
    QPushButton *btnAddSavePreset, *btnDeletePreset;
    QListWidget* lbOutput;
    QProgressBar* pbar;
    QPushButton* btnSearch;
    QPushButton *btnOK, *btnCancel;
    QAction *actCritAdd, *actCritEdit, *actCritDelete, *actCritClear, *actCritUp, *actCritDown;
    QAction *actExeSearch, *actOutputSaveAs, *actOutputClear;

    // The questions the dialog asks; tests replace them.
    std::function<int(const QString& message)> Ask;  // 6 Yes, 7 No
    std::function<void(const QString& title, const QString& message)> Warn;
    std::function<QString(const QString& caption, const QString& prompt, const QString& def)> InputName;
    // Runs the criterion editor on the row; false when cancelled.
    std::function<bool(TSearchCriterion& row, bool adding)> EditCriterion;
    // The .ivList file to save the output to; empty when cancelled.
    std::function<QString(const QString& startFolder)> ChooseSaveName;
    // Called with a saved list's name (the main window puts it first in its recent list).
    std::function<void(const QString& listFile)> ListSaved;

    // The criterion rows in table order.
    QVector<TSearchCriterion> Criteria() const;
    void AddCriterionRow(const TSearchCriterion& row);
    // The matching paths listed.
    QStringList Results() const;
    bool Searching() const { return m_progress != nullptr; }
    // The last finished search (matches, skipped folders, status).
    const TSearchResult& LastResult() const { return m_last; }

    void cboFilterChange();
    void actCritAddExecute();
    void actCritEditExecute();
    void actCritDeleteExecute();
    void actCritClearExecute();
    void actCritUpExecute();
    void actCritDownExecute();
    // Starts the search; while one runs, asks it to stop.
    void actExeSearchExecute();
    void StopSearch();
    // Blocks until the running search has finished and its results are listed.
    void WaitForSearch();
    void actOutputSaveAsExecute();
    void actOutputClearExecute();
    // Replaces the rows by the preset's rows.
    void LoadPreset(const QString& name);
    void btnAddSavePresetClick();
    void btnDeletePresetClick();

    void ReadSettings();
    void WriteSettings();

public slots:
    void done(int r) override;

signals:
    void searchFinished();

private:
    void setRow(QTreeWidgetItem* item, const TSearchCriterion& row);
    void moveRow(int delta);
    void pollSearch();
    void finishSearch();
    void savePresetNames();
    void saveIni();

    IVistrelServices& m_services;
    TBigIniFile m_ini;
    std::shared_ptr<TSearchProgress> m_progress;
    QFutureWatcher<TSearchResult> m_watcher;
    QTimer* m_poll;
    QString m_searchFolder;
    TSearchResult m_last;
};

// Makes this dialog the one the main window's folder search command shows; on OK the
// matches open in a new tab. Called once at start-up.
void RegisterSearchInDirectoriesDialog();
