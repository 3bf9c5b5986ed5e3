#pragma once
// TfrmDLGReadingList: the reading-list editor. It edits the comic paths of a ".tkLst" file
// in reading order and the index of the comic being read; paths are kept as entered.
#include <QDialog>
#include <QHash>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QScrollBar;
class QTabWidget;
class QTimer;
class IVistrelServices;

class TfrmDLGReadingList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGReadingList(IVistrelServices& services, QWidget* parent = nullptr);

    QString ListFileName;
    bool ListModified = false;

    bool LoadFromFile(const QString& path);
    bool SaveToFile(const QString& path);
    void RefreshRecent();
    void ResetPositions();
    QStringList Rows() const;
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    QListWidget* lbFiles = nullptr;
    QScrollBar* sbIndex = nullptr;
    QLabel *stIndex = nullptr, *lblFilename = nullptr;
    void tmrUpdateTimer();

protected:
    void done(int r) override;

private:
    QAction* addAction(const QString& name, const QString& caption, const QString& shortcut, std::function<void()> fn);
    void changed();
    void append(const QString& path);
    void indexChanged();
    IVistrelServices& m_services;
    QHash<QString, QAction*> m_actions;
    QMenu* mnuRecent = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTimer* tmrUpdate = nullptr;
};

// Creates the editor with the caption, loads the list (when it exists) and shows it modally.
void ShowReadingListEditor(IVistrelServices& services, const QString& caption, const QString& listPath);
