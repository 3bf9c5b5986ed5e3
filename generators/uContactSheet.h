#pragma once
// Contact sheets: thumbnails of a list of image files laid out as a grid of cells on sheets
// of a fixed pixel size, a caption under each thumbnail and a header and footer on each
// sheet, every sheet written as an image file into an output folder.
//
// The model (settings, layout, names and the render job) works without a window; the dialog
// collects the list and the settings; the command ties both to the main window.
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QStringList>

#include <atomic>
#include <functional>

#include "foundation/uColorText.h"
#include "uGeneratorRun.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;
class TBigIniFile;
class TGeneratorFileList;
class IVistrelServices;

struct TContactSheetSettings {
    int SheetWidth = 768;
    int SheetHeight = 1123;
    int SheetMargin = 50;
    TColor SheetBG = ColorText::clWhite;
    int ThumbWidth = 150;
    int ThumbHeight = 150;
    int ThumbMargin = 15;  // not remembered between runs
    TColor ThumbBG = 0xC0C0C0;
    QString FontFace = QStringLiteral("Calibri");
    int FontSize = 10;
    TColor TextFore = ColorText::clBlack;
    TColor TextBG = ColorText::clWhite;  // kept for the settings file only
    QString Header = QStringLiteral("Page: {page}");
    bool ShowHeader = true;
    QString Footer = QStringLiteral("Page Count: {pagecount}");
    bool ShowFooter = true;
    QStringList Information = DefaultInformation();
    bool ShowInformation = true;
    QString Filename = QStringLiteral("Sheet {pageleadhundred}");
    QString OutputDir;
    int Type = 1;

    static QStringList DefaultInformation();
    void Read(const TBigIniFile& ini);
    void Write(TBigIniFile& ini) const;
};

// Where the cells of a sheet go.
struct TContactSheetLayout {
    int CellWidth = 0, CellHeight = 0;
    int FirstLeft = 0;      // left of the first column
    int Columns = 0;        // cells in a row
    int Rows = 0;           // rows on a sheet
    QString Error;          // why the settings give no usable sheet; empty when they do

    int PerSheet() const { return Columns * Rows; }
    QPoint CellOrigin(int slot, int margin) const;  // slot: 0 .. PerSheet()-1
    static TContactSheetLayout Compute(const TContactSheetSettings& s);
};

// "{page}", "{pageleadzero}", "{pageleadhundred}", "{pagetotal}", "{pagetotalleadzero}" and
// "{pagetotalleadhundred}", in that order and in any letter case; other text stays.
QString ReplacePageTokens(const QString& text, int page, int total);
// The extension of an output type index (".png" for unknown indexes).
QString ContactSheetExtension(int type);
// The file the sheet of that number is written to (the name SaveImageFile really writes).
QString ContactSheetFileName(const TContactSheetSettings& s, int page, int total);

using TContactSheetProgress = TGeneratorProgress;

struct TContactSheetResult {
    enum class Status { Ok, Stopped, Refused, WriteError };
    Status status = Status::Ok;
    QString Message;
    QStringList Written;      // sheet files in the order written
    QStringList Missing;      // listed files that do not exist (they take no cell)
    QStringList Unreadable;   // files that are no readable image, with the reason
    int Cells = 0;            // images placed on the sheets
};

// The work of a run, without any window. Missing and unreadable files take no cell; sheet
// files are written only when they do not exist yet unless replaceExisting is set (a
// replaced file goes to the trash). Thumbnails decode in parallel.
class TContactSheetJob {
public:
    TContactSheetJob(TContactSheetSettings settings, QStringList files);

    // Checks the settings and the files: the layout, the sheet total and the output names.
    // Reads only the file headers. False (with Result().Message) when the run cannot go on.
    bool Prepare();
    int SheetTotal() const { return m_total; }
    QStringList OutputFiles() const;
    // Output files that exist already.
    QStringList ExistingOutputs() const;

    TContactSheetResult Run(bool replaceExisting, TContactSheetProgress* progress = nullptr);
    // Draws the sheet of that number (from 1) in memory; Prepare must have succeeded.
    QImage RenderSheet(int page, TContactSheetResult* result = nullptr, TContactSheetProgress* progress = nullptr);
    const TContactSheetResult& Result() const { return m_result; }

private:
    TContactSheetSettings m_s;
    QStringList m_files;
    QList<int> m_placed;  // rows that take a cell, in list order
    TContactSheetLayout m_layout;
    int m_total = 0;
    TContactSheetResult m_result;
};

// A colour swatch button that opens the colour picker.
class TGeneratorColorButton : public QPushButton {
    Q_OBJECT
public:
    // iniFile: the settings file the picker keeps its custom colours in.
    TGeneratorColorButton(const QString& caption, const QString& iniFile, QWidget* parent = nullptr);
    void SetColor(TColor c);
    TColor Color() const { return m_color; }

private:
    TColor m_color = 0;
};

class TfrmDLGContactSheet : public QDialog {
    Q_OBJECT
public:
    // ini: the main settings file, read now and written whenever the dialog closes.
    TfrmDLGContactSheet(IVistrelServices& services, TBigIniFile& ini, QWidget* parent = nullptr);

    void AddFile(const QString& path);
    bool IsListed(const QString& path) const;
    TContactSheetSettings Settings() const;
    QStringList Files() const;
    // Whether the inputs allow a run (the OK button follows this every 250 ms).
    bool InputsComplete() const;

    TGeneratorFileList* FileList = nullptr;
    QTabWidget* pcOptions = nullptr;
    QSpinBox* seSheetWidth = nullptr;
    QSpinBox* seSheetHeight = nullptr;
    QSpinBox* seSheet_Margin = nullptr;
    QToolButton* btnSizePreset = nullptr;
    TGeneratorColorButton* cbSheetBackground = nullptr;
    QSpinBox* seThumbWidth = nullptr;
    QSpinBox* seThumbHeight = nullptr;
    QSpinBox* seThumbMargin = nullptr;
    TGeneratorColorButton* cbThumbBackground = nullptr;
    QComboBox* cboFont = nullptr;
    QSpinBox* seFontSize = nullptr;
    TGeneratorColorButton* cbTextColor = nullptr;
    QLineEdit* txtHeader = nullptr;
    QCheckBox* chkShowHeader = nullptr;
    QLineEdit* txtFooter = nullptr;
    QCheckBox* chkShowFooter = nullptr;
    QPlainTextEdit* memInformation = nullptr;
    QCheckBox* chkShowInformation = nullptr;
    QLineEdit* txtFilename = nullptr;
    QLineEdit* deOutput = nullptr;
    QComboBox* cboType = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrUpdate = nullptr;

    // Page sizes of the preset menu at 96 dpi.
    struct SizePreset {
        const char* Name;
        int Width, Height;
    };
    static const std::vector<SizePreset>& SizePresets();

protected:
    void done(int result) override;

private:
    void readSettings();
    void writeSettings();
    IVistrelServices& m_services;
    TBigIniFile& m_ini;
    TColor m_textBG = ColorText::clWhite;
};

// The main window's command: the dialog filled from the active page, then the run with
// progress and Stop, the questions and the report.
void actGenerateContactSheetExecute(IVistrelServices& w);
// Connects the command to the main window's action at start-up.
void RegisterContactSheetGenerator();
