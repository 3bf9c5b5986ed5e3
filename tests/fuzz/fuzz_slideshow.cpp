// Feeds arbitrary bytes to the slide-show reader, then saves what it read and reads that
// again: loading never fails on content, and the saved show keeps the entries and writes
// itself the same way a second time.
#include "FuzzUtil.h"

#include "browse/uSlideShowDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    const QString in = WriteInput(QStringLiteral("a.vtSlideShow"), Bytes(data, size));
    const QString out1 = Scratch() + QStringLiteral("/b.vtSlideShow");
    const QString out2 = Scratch() + QStringLiteral("/c.vtSlideShow");
    QFile::remove(out1);
    QFile::remove(out2);

    TSlideShowDocument doc;
    if (!doc.Load(in).Ok())
        Fail("an existing show file did not load");
    if (!doc.Save(out1).Ok())
        return 0;
    TSlideShowDocument again;
    if (!again.Load(out1).Ok())
        Fail("a saved show did not load");
    if (again.Files != TSlideShowDocument::UniquePaths(doc.Files))
        Fail("saving changed the entries");
    if (again.About.Blurb != doc.About.Blurb || again.About.Title != doc.About.Title)
        Fail("saving changed the about texts");
    if (!again.Save(out2).Ok())
        return 0;
    QFile a(out1), b(out2);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        Fail("a saved show does not save the same again");
    return 0;
}
