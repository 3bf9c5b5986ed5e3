/*
 * Holds the label rows, image files and output settings of a project, and loads and saves them
 * through an ini file. Edits mark the project modified and are announced by signals. Adding a file
 * starts a background read of its size, dimensions and MD5; the result comes back as a queued call
 * and is matched to its row by path. m_generation ties such a read to the list it was started for:
 * once it is raised, results still on their way are ignored.
 */
#include "uFooterGenProject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uImageProperties.h"
#include "foundation/uTextUtils.h"

namespace {
const QString kLabels = QStringLiteral("Labels");
const QString kFiles = QStringLiteral("Files");
const QString kSettings = QStringLiteral("Settings");
const QString kOutputFormat = QStringLiteral("OutputFormat");
const QString kOutputDirectory = QStringLiteral("OutputDirectory");

// A folder text with a trailing "/"; empty stays empty. Stored folders may use "\".
QString folderText(const QString& dir)
{
    if (dir.isEmpty())
        return dir;
    // Both kinds of slash end up as "/", so "C:\out" becomes "C:/out/".
    QString d = dir;
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

// A stored file entry: full paths stay as they are; a relative one (also with "\") is taken
// against the project's folder.
QString storedFilePath(const QString& projectFolder, const QString& entry)
{
    if (entry.startsWith(QLatin1Char('/')))
        return entry;
    QString rel = entry;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (rel.size() >= 2 && rel[1] == QLatin1Char(':'))
        return rel;  // a drive path from another system; listed as it stands
    // With the project in "/home/work", the entry "..\pics\a.png" becomes "/home/pics/a.png".
    // Taking out the ".." lets AddFile recognise the same file by its path.
    return QDir::cleanPath(projectFolder + QLatin1Char('/') + rel);
}
}

const QString FooterGenExtensions =
    QStringLiteral(" .jpg .jpeg .jpe .png .webp .avif .gif .lzp .ico .pcx .psd .xbm .tga .ani .cur .pdn .ora .bmp .tiff .tga .pcx ");

QString FooterGenFormatExtension(int format)
{
    switch (format) {
    case fgJPEG: return QStringLiteral(".jpg");
    case fgBMP: return QStringLiteral(".bmp");
    // Load takes the format number from the file unchecked, so an unknown code ends here and gets
    // the PNG extension.
    default: return QStringLiteral(".png");
    }
}

bool FooterGenAcceptsFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot).toLower();
    // A name that ends in a dot gives just ".", which the list contains, hence the length test.
    return ext.size() > 1 && FooterGenExtensions.contains(ext);
}

TFooterGenProject::TFooterGenProject(QObject* parent) : QObject(parent) {}

// The read jobs hold their own copy of the m_stop pointer, so they can still test the flag once
// this object is gone.
TFooterGenProject::~TFooterGenProject()
{
    // Property reads not started yet are skipped; the running ones answer to nobody.
    ++m_generation;
    m_stop->store(true);
}

void TFooterGenProject::touch() { SetModified(true); }

void TFooterGenProject::SetModified(bool modified)
{
    // Signals only on a real change, so a run of edits gives one modifiedChanged.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

void TFooterGenProject::NewFile()
{
    // Reads begun for the old list are dropped, even if the same path is added again. Output
    // format and folder keep their values.
    ++m_generation;
    m_fileName.clear();
    m_labels.clear();
    m_files.clear();
    SetModified(false);
    emit labelsChanged();
    emit filesChanged();
    emit fileNameChanged();
}

TFooterGenResult TFooterGenProject::Load(const QString& path, const QString& defaultOutputDir)
{
    if (!QFileInfo(path).isFile())
        return {TFooterGenResult::Missing, QStringLiteral("[") + path + QStringLiteral("] doesn't exist!")};
    TBigIniFile ini(path);
    // Both early returns come before any member changes, so a load that fails here leaves the open
    // project as it was.
    if (ini.LoadFailed())
        return {TFooterGenResult::Failed, ini.LastError()};
    m_fileName = path;
    QStringList lines;
    ini.ReadNumberedList(kLabels, lines);
    m_labels.clear();
    // A line too short to be a label is skipped and the rest still load.
    for (const QString& line : std::as_const(lines))
        if (const auto row = LabelLineToRow(line))
            m_labels << *row;
    emit labelsChanged();

    QStringList files;
    ini.ReadNumberedList(kFiles, files);
    const QString folder = QFileInfo(path).absolutePath();
    // AddFile applies its usual checks, so unsupported types and repeated paths in the stored list
    // are left out.
    for (const QString& f : std::as_const(files))
        if (!f.trimmed().isEmpty())
            AddFile(storedFilePath(folder, f));

    m_outputFormat = ini.ReadInteger(kSettings, kOutputFormat, fgPNG);
    m_outputDir = folderText(ini.ReadString(kSettings, kOutputDirectory, defaultOutputDir));
    emit settingsChanged();
    // Must follow the AddFile calls, since each file added marks the project modified.
    SetModified(false);
    emit fileNameChanged();
    return {};
}

TFooterGenResult TFooterGenProject::Save(const QString& path)
{
    TBigIniFile ini(path);
    if (ini.LoadFailed())
        return {TFooterGenResult::Failed, ini.LastError()};
    QStringList lines;
    for (const TLabelRow& row : std::as_const(m_labels))
        lines << RowToLabelLine(row);
    ini.WriteNumberedList(kLabels, lines);
    ini.WriteNumberedList(kFiles, FilePaths());
    ini.WriteInteger(kSettings, kOutputFormat, m_outputFormat);
    ini.WriteString(kSettings, kOutputDirectory, folderText(m_outputDir));
    if (!ini.UpdateFile())
        return {TFooterGenResult::Failed, ini.LastError()};
    // Reached only once the file is written; after a failure the project keeps its old name and
    // modified state.
    m_fileName = path;
    SetModified(false);
    emit fileNameChanged();
    return {};
}

bool TFooterGenProject::AddLabel(const recLabel& label)
{
    // A bar would shift the later fields when the line is split again: the text "A|B" would come
    // back as text "A" with font "B".
    if (!LabelTextStorable(label.Text) || !LabelTextStorable(label.FontFace))
        return false;
    m_labels << LabelToRow(label);
    touch();
    emit labelsChanged();
    return true;
}

bool TFooterGenProject::SetLabel(int index, const recLabel& label)
{
    if (index < 0 || index >= m_labels.size() || !LabelTextStorable(label.Text) || !LabelTextStorable(label.FontFace))
        return false;
    LabelToListItem(m_labels[index], label);
    touch();
    emit labelsChanged();
    return true;
}

void TFooterGenProject::RemoveLabels(QList<int> indexes)
{
    // Highest index first, so a removal does not move rows still to be removed. Sorting also puts
    // repeats side by side for unique; without that step {2, 2} would remove row 2 and then the
    // row that took its place.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes)
        if (i >= 0 && i < m_labels.size())
            m_labels.removeAt(i);
    touch();
    emit labelsChanged();
}

void TFooterGenProject::ClearLabels()
{
    m_labels.clear();
    touch();
    emit labelsChanged();
}

int TFooterGenProject::MoveLabel(int index, int delta)
{
    // The two rows trade places, and any between them stay put. In a list of three, index 2 with
    // delta 1 gives 3, so nothing moves and 2 is returned.
    const int to = index + delta;
    int result = index;
    if (index >= 0 && index < m_labels.size() && to >= 0 && to < m_labels.size()) {
        m_labels.swapItemsAt(index, to);
        result = to;
        emit labelsChanged();
    }
    touch();
    return result;
}

QStringList TFooterGenProject::FilePaths() const
{
    QStringList paths;
    for (const TFooterGenFile& f : m_files)
        paths << f.Path;
    return paths;
}

bool TFooterGenProject::AddFile(const QString& path)
{
    if (!FooterGenAcceptsFile(path))
        return false;
    for (const TFooterGenFile& f : std::as_const(m_files))
        if (f.Path.compare(path, Qt::CaseInsensitive) == 0)
            return false;
    TFooterGenFile f;
    f.Path = path;
    m_files << f;
    touch();
    emit filesChanged();
    // The row is already listed with its path alone; the properties follow through
    // propertiesArrived.
    readProperties(path);
    return true;
}

void TFooterGenProject::readProperties(const QString& path)
{
    const quint64 generation = m_generation;
    QPointer<TFooterGenProject> self(this);
    // The token is entered before the job is queued, so WaitForProperties also covers jobs that
    // have not started. The worker only passes self along; it is tested in the posted call.
    IOPool().Start([self, generation, path, stop = m_stop, token = m_propertyJobs.Enter()] {
        if (stop->load())
            return;
        FImageProperty prop;
        TFooterGenFile f;
        f.Path = path;
        GetImageProperties(path, prop, PropDimensions | PropMD5);
        f.Width = prop.Width;
        f.Height = prop.Height;
        f.Size = prop.FileSize;
        f.MD5 = prop.MD5;
        f.MegaPixels = prop.MegaPixels.isEmpty() ? QStringLiteral("0 mp") : prop.MegaPixels;
        // Set whatever the read found, so a file without usable properties does not stay pending.
        f.PropsReady = true;
        // Posted through the application: this project may be gone by now.
        QMetaObject::invokeMethod(qApp, [self, generation, f] {
            if (self)
                self->propertiesArrived(generation, f);
        }, Qt::QueuedConnection);
    });
}

void TFooterGenProject::propertiesArrived(quint64 generation, const TFooterGenFile& f)
{
    if (generation != m_generation)
        return;
    // Rows may have shifted since the read began, hence the search by path. If a file was removed
    // and added again, two reads can be under way: the first to arrive fills the row and the
    // second finds PropsReady set. If the row is gone, the result is dropped.
    for (int i = 0; i < m_files.size(); ++i)
        if (m_files[i].Path == f.Path && !m_files[i].PropsReady) {
            m_files[i] = f;
            emit fileUpdated(i);
            return;
        }
}

// On return, results may still be queued; rows fill only when the event loop delivers the posted
// calls.
void TFooterGenProject::WaitForProperties() { m_propertyJobs.Wait(); }

// The generation stays as it is, unlike in ClearFiles, because reads for the remaining rows must
// still be accepted.
void TFooterGenProject::RemoveFiles(QList<int> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes)
        if (i >= 0 && i < m_files.size())
            m_files.removeAt(i);
    touch();
    emit filesChanged();
}

void TFooterGenProject::ClearFiles()
{
    ++m_generation;
    m_files.clear();
    touch();
    emit filesChanged();
}

void TFooterGenProject::SetFilePath(int index, const QString& path)
{
    if (index < 0 || index >= m_files.size())
        return;
    m_files[index].Path = path;
    touch();
    emit filesChanged();
}

int TFooterGenProject::RemoveMissingFiles()
{
    int removed = 0;
    // Walks backwards so that removing a row does not skip the next one; for an empty list i
    // starts at -1 and the loop does not run.
    for (int i = int(m_files.size()) - 1; i >= 0; --i)
        if (!QFileInfo::exists(m_files[i].Path)) {
            m_files.removeAt(i);
            ++removed;
        }
    if (removed) {
        touch();
        emit filesChanged();
    }
    return removed;
}

void TFooterGenProject::SetOutputFormat(int format)
{
    // An unchanged value neither marks the project modified nor signals, so a listener that sets
    // it back on settingsChanged starts no loop.
    if (format == m_outputFormat)
        return;
    m_outputFormat = format;
    touch();
    emit settingsChanged();
}

void TFooterGenProject::SetOutputDir(const QString& dir)
{
    if (dir == m_outputDir)
        return;
    // Kept as given; Save adds the trailing slash through folderText.
    m_outputDir = dir;
    touch();
    emit settingsChanged();
}
