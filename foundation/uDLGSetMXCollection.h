#pragma once
// TfrmDLGSetMXCollection: names a collection (and a section of it) for the wallpaper changer.
// It has no behaviour of its own; its creator fills and reads the controls.
#include <QDialog>

#include "uChangerHandover.h"

class IHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolButton;

class TfrmDLGSetMXCollection : public QDialog {
    Q_OBJECT
public:
    // host: the program's services (its file picker).
    explicit TfrmDLGSetMXCollection(IHost& host, QWidget* parent = nullptr);

    QLineEdit* feFilename = nullptr;
    QToolButton* btnBrowse = nullptr;
    QCheckBox* chkRandom = nullptr;
    QComboBox* cboSections = nullptr;
    QComboBox* cboGUID = nullptr;  // section keys in the order of cboSections; never shown

private:
    IHost& m_host;
};

// Asks with TfrmDLGSetMXCollection and writes the hand-over on OK. Returns the status text
// to show ("<collection name> - Set As Murafin Collection"), or an empty text when nothing
// was written (changer missing: a warning was shown; Cancel; a write error: reported).
QString SetMurafinCollection(IHost& host, const TSetMXCollectionRequest& request);
