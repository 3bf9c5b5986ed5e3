// Feeds arbitrary bytes to the per-folder settings file (directory.vtdir) of a folder with two
// images: the stored records are read, written back and read again unchanged, the tag and
// filter look-ups run over them, and the folder scan refreshes the file.
#include "FuzzUtil.h"

#include "browse/uDirectoryFile.h"
#include "foundation/uBigIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    const QString folder = Scratch() + QStringLiteral("/d/");
    static const bool made = [&] {
        QDir().mkpath(folder);
        for (const char* name : {"a.jpg", "b.png"}) {
            QFile f(folder + QLatin1String(name));
            if (!f.open(QIODevice::WriteOnly))
                std::abort();
        }
        return true;
    }();
    (void)made;
    WriteInput(QStringLiteral("d/") + DirectoryFileName, Bytes(data, size));

    QStringList sections;
    TBigIniFile(folder + DirectoryFileName).ReadSections(sections);
    const QStringList files = QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png")} + sections.mid(0, 6);
    for (const QString& name : files) {
        const TFileProperties p = ReadFileProperties(folder, name);
        if (p.Rating < 0 || p.Rating > 10 || p.ColorTag < -1 || p.ColorTag > 5)
            Fail("a record read out of range");
        if (!WriteFileProperties(folder, name, p))
            continue;
        const TFileProperties back = ReadFileProperties(folder, name);
        if (!back.SameUserData(p) || back.Width != p.Width || back.Height != p.Height || back.MD5 != p.MD5)
            Fail("a record written back reads different");
    }
    CollectFolderTags(folder, files);
    FilterFolderFiles(folder, files, FilterKind::Tag, 0, QStringLiteral("a"));
    FilterFolderFiles(folder, files, FilterKind::Rating, 3, QString());
    UpdateDirectoryFile(folder, QStringLiteral("Cat"));
    return 0;
}
