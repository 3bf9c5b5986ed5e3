#pragma once
// A small borderless popup listing an image list file's entries at the mouse pointer. It
// closes after 4 seconds, or when the pointer leaves it or a row is clicked once it has been
// open 1.5 seconds; Escape closes it at once.
#include <QDialog>
#include <functional>

class QLabel;
class QTimer;
class QTreeWidget;

class TfrmQListView : public QDialog {
    Q_OBJECT
public:
    explicit TfrmQListView(QWidget* parent = nullptr);
    void ShowList(const QString& path);

    QTreeWidget* lvFiles;
    QLabel* lblTitle;
    QLabel* lblFilename;
    QLabel* lblCount;
    QTimer* tmrClose;
    QTimer* tmrEnableClose;
    bool CloseProtected() const { return m_protect; }
    // Closes unless the popup is still protected.
    void CloseIfAllowed();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void centreAtPointer();
    bool m_protect = true;
    QString m_path;
};

// Shows the popup modally for the list file and frees it when it closes.
void ShowQuickList(const QString& path);

// The quick popup for a collection file, filled in at start-up by the collections library;
// unset, RequestQuickCollection does nothing.
void SetQuickCollectionHandler(std::function<void(const QString& path)> handler);
void RequestQuickCollection(const QString& path);
