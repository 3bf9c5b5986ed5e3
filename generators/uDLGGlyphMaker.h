#pragma once
// The "Glyph Generator" dialog and command: one picture resized to every ticked size preset,
// each copy in the preset's sub-folder of an output root (the work is in uGlyphMaker.h).
#include <QDialog>

class IHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

class TfrmDLGGlyphMaker : public QDialog {
    Q_OBJECT
public:
    TfrmDLGGlyphMaker(IHost& host, QWidget* parent = nullptr);

    QTreeWidget* lvSizePresets = nullptr;
    QToolButton* btnCheck_All = nullptr;
    QToolButton* btnCheck_None = nullptr;
    QToolButton* btnCheck_Invert = nullptr;
    QLineEdit* feFilename = nullptr;
    QLineEdit* deOutput = nullptr;
    QCheckBox* chkProportional = nullptr;
    QComboBox* cboType = nullptr;

    void FormCreate();
    QTreeWidgetItem* FindPresetRow(const QString& name) const;
    // The number of ticked rows, -1 when none is ticked.
    int CheckedPresetCount() const;
    // The ticked rows' presets in row order: name, sub folder, width and height texts.
    struct Row {
        QString Name, SubFolder, Width, Height;
    };
    QList<Row> CheckedRows() const;

protected:
    void done(int result) override;

private:
    IHost& m_host;
};

// The whole tool for a file (the active page's current item): a file that is not an image by
// its extension is refused with a warning; on OK the copies are made on worker threads.
void ShowGlyphMaker(IHost& host, const QString& fileName);
