#pragma once
// The icon generator's options dialog: source picture, output .ico file, a grid of eight sizes
// by five colour depths, the resampling filter and how to keep the aspect ratio. The command
// shows it after its notice and uses none of its values: nothing is generated or stored.
#include <QDialog>
#include <QList>

class IHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmDLGIconGenerator : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGIconGenerator(IHost& host, QWidget* parent = nullptr);

    static const QList<int>& Depths();  // 1, 16, 256, 24, 32
    static const QList<int>& Sizes();   // 16 ... 256
    // The box of a depth and a size ("chk" + depth + size), or null.
    QCheckBox* SizeBox(int depth, int size) const;
    QList<QCheckBox*> SizeBoxes() const { return m_boxes; }

    QLineEdit* feIconFilename = nullptr;
    QLineEdit* feSourceFilename = nullptr;
    QCheckBox* chkPadWithTransparency = nullptr;
    QCheckBox* chkKeepAspectRatio = nullptr;
    QComboBox* cboResampleFilter = nullptr;
    QPushButton* btnCheckAll = nullptr;
    QPushButton* btnCheckNone = nullptr;
    QPushButton* btnCheckInvert = nullptr;

private:
    IHost& m_host;
    QList<QCheckBox*> m_boxes;
};
