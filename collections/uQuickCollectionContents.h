#pragma once
// TfrmQuickCollection: a borderless popup at the mouse pointer showing what a collection file
// holds (title, file name, folder, total image count, the named sections with their counts).
// It closes when the pointer leaves it, on Escape, on a double click, on a click once it has
// been open 7.5 seconds, and by its timer every 10 seconds after that.
#include <QDialog>

class QLabel;
class QTimer;
class QTreeWidget;

class TfrmQuickCollection : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQuickCollection(QWidget* parent = nullptr);
    void LoadFromFile(const QString& path);

    QTreeWidget* lvSections;
    QLabel* lblTitle;
    QLabel* lblFilename;
    QLabel* lblDirectory;
    QLabel* lblCount;
    QTimer* tmrClose;
    QTimer* tmrEnableClose;
    bool CloseArmed() const { return m_closeArmed; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void listClicked();
    bool m_closeArmed = true;
};

// Shows the popup modally for the file (callers check that it exists).
void ShowQuickCollection(const QString& path);
// Makes the browser's Alt+click on a collection file open the popup.
void RegisterQuickCollection();
