#pragma once
// Image strips: a list of images joined into one bitmap, as a column, a row or a grid with a
// fixed number of images per row, every image stretched to one common cell size.
#include <QDialog>
#include <QImage>
#include <QStringList>

#include "foundation/uColorText.h"
#include "uGeneratorRun.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;
class TBigIniFile;
class TGeneratorColorButton;
class TGeneratorFileList;
class IVistrelServices;

struct TStripSettings {
    enum Layout { Horizontal = 0, Vertical = 1, Mosiac = 2 };
    int Type = Horizontal;   // Horizontal stacks the images in a column, Vertical in a row
    int HorizSpacing = 0;    // gap between the images of the Horizontal layout
    int VertSpacing = 0;     // gap between the images of the Vertical layout
    int MosiacThumbs = 8;    // images per row of the Mosiac layout
    TColor BGColor = ColorText::clWhite;
    bool Transparent = false;
    bool Adjust = true;      // cell size = the largest width and height among the images
    int Width = 150;
    int Height = 150;

    void Read(const TBigIniFile& ini);
    void Write(TBigIniFile& ini) const;
};

struct TStripResult {
    enum class Status { Ok, Stopped, Refused };
    Status status = Status::Ok;
    QString Message;
    QImage Canvas;
    QStringList Unreadable;  // listed files that are no readable image (they take no cell)
};

// The work of a run, without any window.
class TStripJob {
public:
    TStripJob(TStripSettings settings, QStringList files);
    // Reads the image headers: which files take a cell, the cell and the canvas size.
    // False (with Result().Message) when the run cannot go on.
    bool Prepare();
    QSize CellSize() const { return m_cell; }
    QSize CanvasSize() const { return m_canvas; }
    // Where the image of that cell goes on the canvas.
    QRect CellRect(int index) const;
    // Draws the canvas; images decode in parallel.
    TStripResult Run(TGeneratorProgress* progress = nullptr);
    const TStripResult& Result() const { return m_result; }

private:
    TStripSettings m_s;
    QStringList m_files;
    QStringList m_placed;
    QSize m_cell, m_canvas;
    TStripResult m_result;
};

class TfrmDLGStrip : public QDialog {
    Q_OBJECT
public:
    TfrmDLGStrip(IVistrelServices& services, TBigIniFile& ini, QWidget* parent = nullptr);
    void AddFile(const QString& path);
    bool IsListed(const QString& path) const;
    QStringList Files() const;
    TStripSettings Settings() const;
    bool InputsComplete() const;

    void cboTypeChange();
    void lbOptionsClick();

    TGeneratorFileList* FileList = nullptr;
    QComboBox* cboType = nullptr;
    QStackedWidget* nbOptions = nullptr;
    QSpinBox* seHoriz_Spacing = nullptr;
    QSpinBox* seVert_Spacing = nullptr;
    QSpinBox* seMosiac_Thumbs = nullptr;
    TGeneratorColorButton* cbBack = nullptr;
    QCheckBox* chkTransparent = nullptr;
    QListWidget* lbOptions = nullptr;
    QSpinBox* seWidth = nullptr;
    QSpinBox* seHeight = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrUpdate = nullptr;

protected:
    void done(int result) override;

private:
    IVistrelServices& m_services;
    TBigIniFile& m_ini;
};

void actGeneratorStripExecute(IVistrelServices& w);
void RegisterImageStripGenerator();
