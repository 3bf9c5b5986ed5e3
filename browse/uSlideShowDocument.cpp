/*
 * Reads and writes a slide show as an INI file, turning it into plain settings and a list of
 * absolute image paths and back. Load resets the object, reads each section with the defaults of a
 * fresh record as fallbacks, and resolves the stored entries against the show's folder. Save opens
 * the target first, overwrites the keys it knows, drops repeated paths and commits the result in
 * one update. Both report through a status and a message, so a caller has to test the result
 * before it relies on the document.
 */
#include "uSlideShowDocument.h"

#include <QFileInfo>
#include <QSet>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"

namespace {
// Section names shared by Load and Save. The key names are spelled out in both methods, so
// renaming one means changing it in both places, or saved values come back as defaults.
const QString kOptions = QStringLiteral("Options");
const QString kExe = QStringLiteral("EXEFile");
const QString kAbout = QStringLiteral("About");
const QString kBlurb = QStringLiteral("AboutBlurb");
const QString kFiles = QStringLiteral("Files");
}

// Keeps the first place of each path and drops later ones: A, B, A gives A, B. The comparison is
// by exact text, so a.jpg and A.jpg both stay.
QStringList TSlideShowDocument::UniquePaths(const QStringList& paths)
{
    QStringList out;
    out.reserve(paths.size());
    QSet<QString> seen;
    seen.reserve(paths.size());
    for (const QString& p : paths)
        if (!seen.contains(p)) {
            // The set answers the lookup and the list keeps the order; a set alone would lose the
            // show order.
            seen.insert(p);
            out << p;
        }
    return out;
}

QString TSlideShowDocument::ResolveEntry(const QString& showFolder, const QString& entry)
{
    // Same rules as image lists: absolute stays, "\" separators of Windows-made files are read.
    return ListLineToPath(showFolder, entry);
}

SlideShowResult TSlideShowDocument::Load(const QString& fileName)
{
    *this = TSlideShowDocument();
    SlideShowResult result;
    const QFileInfo fi(fileName);
    // A folder of that name counts as missing too, because isFile is false for it.
    if (!fi.isFile()) {
        result.Status = SlideShowStatus::Missing;
        result.Message = QStringLiteral("File Doesn't Exist!\n") + fileName;
    }
    // With the file missing the store is opened without a name, so the reads below fall through to
    // their defaults and the caller still gets a complete document.
    TBigIniFile ini(result.Ok() ? fileName : QString());
    // There is no early return here: the fields are filled in any case, and the caller decides by
    // the status whether to use them.
    if (ini.LoadFailed()) {
        result.Status = SlideShowStatus::ReadFailed;
        result.Message = ini.LastError();
    }

    recSlideShowOptions& o = Options;
    // A default-constructed record supplies the fallbacks, so a default changed in the struct also
    // applies to files that lack the key.
    const recSlideShowOptions d;
    o.Fullscreen = ini.ReadBool(kOptions, QStringLiteral("Fullscreen"), d.Fullscreen);
    o.FormWidth = ini.ReadInteger(kOptions, QStringLiteral("FormWidth"), d.FormWidth);
    o.FormHeight = ini.ReadInteger(kOptions, QStringLiteral("FormHeight"), d.FormHeight);
    o.BgColor = ini.ReadColor(kOptions, QStringLiteral("BgColor"), d.BgColor);
    o.FGColor = ini.ReadColor(kOptions, QStringLiteral("FGColor"), d.FGColor);
    o.FontFace = ini.ReadString(kOptions, QStringLiteral("FontFace"), d.FontFace);
    o.FontSize = ini.ReadInteger(kOptions, QStringLiteral("FontSize"), d.FontSize);
    o.Automatic = ini.ReadBool(kOptions, QStringLiteral("Automatic"), d.Automatic);
    o.Interval = ini.ReadInteger(kOptions, QStringLiteral("Interval"), d.Interval);
    o.CenterInWindow = ini.ReadBool(kOptions, QStringLiteral("CenterInWindow"), d.CenterInWindow);
    o.ResizeToFit = ini.ReadBool(kOptions, QStringLiteral("ResizeToFit"), d.ResizeToFit);
    o.AllowMouse = ini.ReadBool(kOptions, QStringLiteral("AllowMouse"), d.AllowMouse);
    o.AllowKeys = ini.ReadBool(kOptions, QStringLiteral("AllowKeys"), d.AllowKeys);
    o.EscapeCloses = ini.ReadBool(kOptions, QStringLiteral("EscapeCloses"), d.EscapeCloses);
    o.Random = ini.ReadBool(kOptions, QStringLiteral("Random"), d.Random);
    o.ShowCaptions = ini.ReadBool(kOptions, QStringLiteral("ShowCaptions"), d.ShowCaptions);

    Exe.Filename = ini.ReadString(kExe, QStringLiteral("Filename"), QString());
    Exe.CreateSCR = ini.ReadBool(kExe, QStringLiteral("CreateSCR"), false);

    const recSlideShowAbout a;
    // completeBaseName cuts just the last extension: trip.one.vtSlideShow gets the title trip.one.
    About.Title = ini.ReadString(kAbout, QStringLiteral("Title"), fi.completeBaseName());
    // A file without an author takes the login name of whoever loads it, and a later Save writes
    // that name into the file.
    About.Author = ini.ReadString(kAbout, QStringLiteral("Author"), GetLoginUserName());
    About.EMail = ini.ReadString(kAbout, QStringLiteral("EMail"), QString());
    About.Website = ini.ReadString(kAbout, QStringLiteral("Website"), a.Website);
    About.Copyright = ini.ReadString(kAbout, QStringLiteral("Copyright"), a.Copyright);
    ini.ReadNumberedList(kBlurb, About.Blurb);

    QStringList entries;
    ini.ReadNumberedList(kFiles, entries);
    const QString folder = fi.absolutePath();
    Files.reserve(entries.size());
    // Entries of nothing but spaces are dropped before resolving, since they name no image.
    // Repeats are kept at this point; Save is what removes them.
    for (const QString& e : entries)
        if (!e.trimmed().isEmpty())
            Files << ResolveEntry(folder, e);
    return result;
}

// Builds on the existing contents of the target, which is why a target that can't be read ends the
// save before anything is written.
SlideShowResult TSlideShowDocument::Save(const QString& fileName) const
{
    TBigIniFile ini(fileName);
    if (ini.LoadFailed())
        return {SlideShowStatus::WriteFailed, ini.LastError()};
    const recSlideShowOptions& o = Options;
    ini.WriteBool(kOptions, QStringLiteral("Fullscreen"), o.Fullscreen);
    ini.WriteInteger(kOptions, QStringLiteral("FormWidth"), o.FormWidth);
    ini.WriteInteger(kOptions, QStringLiteral("FormHeight"), o.FormHeight);
    ini.WriteColor(kOptions, QStringLiteral("BgColor"), o.BgColor);
    ini.WriteColor(kOptions, QStringLiteral("FGColor"), o.FGColor);
    ini.WriteString(kOptions, QStringLiteral("FontFace"), o.FontFace);
    ini.WriteInteger(kOptions, QStringLiteral("FontSize"), o.FontSize);
    ini.WriteBool(kOptions, QStringLiteral("Automatic"), o.Automatic);
    ini.WriteInteger(kOptions, QStringLiteral("Interval"), o.Interval);
    ini.WriteBool(kOptions, QStringLiteral("CenterInWindow"), o.CenterInWindow);
    ini.WriteBool(kOptions, QStringLiteral("ResizeToFit"), o.ResizeToFit);
    ini.WriteBool(kOptions, QStringLiteral("AllowMouse"), o.AllowMouse);
    ini.WriteBool(kOptions, QStringLiteral("AllowKeys"), o.AllowKeys);
    ini.WriteBool(kOptions, QStringLiteral("EscapeCloses"), o.EscapeCloses);
    ini.WriteBool(kOptions, QStringLiteral("Random"), o.Random);
    ini.WriteBool(kOptions, QStringLiteral("ShowCaptions"), o.ShowCaptions);

    ini.WriteString(kExe, QStringLiteral("Filename"), Exe.Filename);
    ini.WriteBool(kExe, QStringLiteral("CreateSCR"), Exe.CreateSCR);

    ini.WriteString(kAbout, QStringLiteral("Title"), About.Title);
    ini.WriteString(kAbout, QStringLiteral("Author"), About.Author);
    ini.WriteString(kAbout, QStringLiteral("EMail"), About.EMail);
    ini.WriteString(kAbout, QStringLiteral("Website"), About.Website);
    ini.WriteString(kAbout, QStringLiteral("Copyright"), About.Copyright);
    ini.WriteNumberedList(kBlurb, About.Blurb);
    // The numbered list is written without repeats, while the Files member itself keeps them
    // because this method is const.
    ini.WriteNumberedList(kFiles, UniquePaths(Files));
    if (!ini.UpdateFile())
        return {SlideShowStatus::WriteFailed, ini.LastError()};
    return {};
}
