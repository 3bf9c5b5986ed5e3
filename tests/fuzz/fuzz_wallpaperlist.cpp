// Feeds arbitrary bytes to the wallpaper list reader (.mxFile): every line is parsed, and a
// list that is saved and read again keeps its entries and the lines it could not use.
#include "FuzzUtil.h"

#include "foundation/uWallpaperList.h"

namespace {
QString ListTrimmed(const QString& path)
{
    QString p = path;
    while (!p.isEmpty() && p.back().isSpace())
        p.chop(1);
    return p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    const QString in = WriteInput(QStringLiteral("a.mxFile"), Bytes(data, size));
    const QString out = Scratch() + QStringLiteral("/b.mxFile");
    QFile::remove(out);

    for (const QString& line : ReadWallpaperListLines(in))
        if (const auto e = ParseWallpaperListLine(line, Scratch()))
            WallpaperStyleName(e->Style);

    TWallpaperListContent content;
    if (!LoadWallpaperList(in, content).Ok())
        Fail("an existing list did not load");
    if (content.KeptLines.size() != content.KeptLineNumbers.size())
        Fail("kept lines and their numbers differ in count");
    if (!SaveWallpaperList(out, content).Ok())
        return 0;
    TWallpaperListContent again;
    if (!LoadWallpaperList(out, again).Ok())
        Fail("a saved list did not load");
    if (getenv("FUZZ_DEBUG"))
        for (int i = 0; i < std::max(again.Entries.size(), content.Entries.size()); ++i)
            fprintf(stderr, "%d: [%s]%d -> [%s]%d\n", i,
                    qPrintable(content.Entries.value(i).Path.toUtf8().toPercentEncoding("/")), content.Entries.value(i).Style,
                    qPrintable(again.Entries.value(i).Path.toUtf8().toPercentEncoding("/")), again.Entries.value(i).Style);
    // Fields are trimmed when read (hand-edited lists put blanks around "|"), so a path that
    // ends in a blank cannot be stored; everything else must name the same file again (a
    // leading "\\" may come back as "/").
    if (again.Entries.size() != content.Entries.size())
        Fail("saving changed the number of entries");
    for (int i = 0; i < content.Entries.size(); ++i)
        if (again.Entries[i].Style != content.Entries[i].Style
            || QDir::cleanPath(again.Entries[i].Path) != QDir::cleanPath(ListTrimmed(content.Entries[i].Path)))
            Fail("saving changed an entry");
    if (again.KeptLines != content.KeptLines)
        Fail("saving lost or changed a kept line");
    return 0;
}
