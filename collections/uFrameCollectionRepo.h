#pragma once
// TframeCollectionRepo: the tab (kind 15) showing a collection repository file, one row per
// registered collection, with commands to open, add, tidy, select and delete entries.
#include <QList>

#include "collections/uCollectionRepository.h"
#include "shell/uFramePage.h"

class IVistrelServices;
class QAction;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

class TframeCollectionRepo : public TframePage {
    Q_OBJECT
public:
    explicit TframeCollectionRepo(IVistrelServices& services, QWidget* parent = nullptr);

    void LoadFromFile(const QString& path);
    bool OpenDocument(const QString& path) override;
    QString GetFileName() const override { return FileName; }
    QStringList GetSelectedFiles() const override;
    QString GetCurrentItem() const override;

    void actFileOpenExecute();
    void actFileOpenSelectedExecute();
    void actFileTidyExecute();
    void actSelectAllExecute();
    void actSelectNoneExecute();
    void actSelectInvertExecute();
    void actSelectByTagExecute();
    void actSelectByMissingExecute();
    void actSelectDeleteExecute();
    void actContentAddExecute();
    void actContentAddDirExecute();
    // Registers the files (blank GUIDs get a new one written into the collection first).
    void AddCollections(const QStringList& files);

    QTreeWidget* lvRepo;
    QToolBar* tbRepo;
    QAction *actFileOpen, *actFileOpenSelected, *actFileTidy, *actSelectAll, *actSelectNone, *actSelectInvert,
        *actSelectByTag, *actSelectByMissing, *actSelectDelete, *actContentAdd, *actContentAddDir;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void selectRows(const QList<int>& rows);
    void openRow(QTreeWidgetItem* item);
    IVistrelServices& m_services;
    QString FileName;
    bool Modified_ = false;
    QList<TRepoEntry> m_entries;
};

void RegisterCollectionRepoPages();
