#pragma once
// TFooterGenProject: the header/footer stamper's document. It holds the ordered labels (as the
// text rows they are stored as), the image files to stamp with their properties, the output
// format and the output folder, and reads and writes them as a .vthfg project file. The
// properties of added files are read on worker threads; a late answer for a file that is no
// longer listed (or a list cleared in between) is dropped.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "uFooterGenLabels.h"
#include "foundation/uWorkPools.h"

// Output format codes and their extensions.
enum FooterGenFormat : int { fgJPEG = 0, fgPNG = 1, fgBMP = 2 };
// ".jpg", ".png", ".bmp"; any other code gives ".png".
QString FooterGenFormatExtension(int format);

// The extensions a file must have to be listed (lower case, each between blanks).
extern const QString FooterGenExtensions;
// The extension test of the file list: the lower-cased extension occurs in the list text.
bool FooterGenAcceptsFile(const QString& path);

struct TFooterGenFile {
    QString Path;
    bool PropsReady = false;
    qint64 Width = 0, Height = 0, Size = 0;
    QString MD5;
    QString MegaPixels = QStringLiteral("0 mp");
};

struct TFooterGenResult {
    enum Status { Ok, Missing, Failed } status = Ok;
    QString message;
    bool ok() const { return status == Ok; }
};

class TFooterGenProject : public QObject {
    Q_OBJECT
public:
    explicit TFooterGenProject(QObject* parent = nullptr);
    ~TFooterGenProject() override;

    // Empty untitled project; the output folder and format stay.
    void NewFile();
    // Reads the project: its labels replace the listed ones, its files are added to those
    // listed (paths listed already are not added twice), its settings are taken
    // (defaultOutputDir when it names no output folder). A missing file changes nothing.
    TFooterGenResult Load(const QString& path, const QString& defaultOutputDir = QString());
    // Writes the project to path atomically, keeping the sections and keys of an existing file
    // that the project does not write. On failure nothing of the document changes.
    TFooterGenResult Save(const QString& path);

    QString FileName() const { return m_fileName; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified);

    // Labels.
    int LabelCount() const { return int(m_labels.size()); }
    const TLabelRow& LabelRow(int i) const { return m_labels[i]; }
    const QList<TLabelRow>& LabelRows() const { return m_labels; }
    // Add or replace a label. False (nothing changed) when its text holds a "|", which the
    // project file could not store.
    bool AddLabel(const recLabel& label);
    bool SetLabel(int index, const recLabel& label);
    void RemoveLabels(QList<int> indexes);
    void ClearLabels();
    // Exchanges the label with its neighbour (delta -1 up, +1 down); returns its new index.
    // Marks the project modified even when nothing could move.
    int MoveLabel(int index, int delta);

    // Files.
    int FileCount() const { return int(m_files.size()); }
    const TFooterGenFile& File(int i) const { return m_files[i]; }
    QStringList FilePaths() const;
    // Lists the file when its extension passes and it is not listed yet (compared ignoring
    // case); its properties follow in the background. True when added.
    bool AddFile(const QString& path);
    void RemoveFiles(QList<int> indexes);
    void ClearFiles();
    // The row keeps its old properties, as the stamper's Edit File does.
    void SetFilePath(int index, const QString& path);
    // Removes the rows whose files do not exist; the number removed.
    int RemoveMissingFiles();
    // Waits until every property read started so far has been answered (tests, shutdown).
    void WaitForProperties();

    int OutputFormat() const { return m_outputFormat; }
    QString OutputDir() const { return m_outputDir; }
    void SetOutputFormat(int format);
    void SetOutputDir(const QString& dir);

signals:
    void labelsChanged();
    void filesChanged();
    // The properties of the row showing path arrived.
    void fileUpdated(int index);
    void settingsChanged();
    void modifiedChanged(bool modified);
    void fileNameChanged();

private:
    void readProperties(const QString& path);
    void propertiesArrived(quint64 generation, const TFooterGenFile& f);
    void touch();

    QString m_fileName;
    bool m_modified = false;
    QList<TLabelRow> m_labels;
    QList<TFooterGenFile> m_files;
    int m_outputFormat = fgPNG;
    QString m_outputDir;
    quint64 m_generation = 1;
    TWorkGroup m_propertyJobs;  // on the program's I/O pool
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};
