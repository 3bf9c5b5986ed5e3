// Feeds arbitrary bytes to the saved-desktop reader (.vtDesk): every tab line is parsed, and
// the tabs read are written and read back the same.
#include "FuzzUtil.h"

#include "shell/uDesktops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    const QString in = WriteInput(QStringLiteral("a.vtDesk"), Bytes(data, size));
    const QString out = Scratch() + QStringLiteral("/b.vtDesk");
    QFile::remove(out);

    const SavedDesktop d = ReadDesktopFile(in);
    for (const DesktopTab& t : d.Tabs) {
        if (t.Position < 0)
            Fail("a negative position was read");
        if (t.PlainPath)
            continue;
        const auto back = ParseDesktopTabLine(DesktopTabLine(t));
        if (!back || back->Kind != t.Kind || back->Path != t.Path || back->View != t.View
            || back->Position != t.Position)
            Fail("a tab line does not read back");
    }
    if (!WriteDesktopFile(out, d))
        return 0;
    const SavedDesktop again = ReadDesktopFile(out);
    if (again.Tabs.size() != d.Tabs.size() || again.CurrentTab != d.CurrentTab)
        Fail("a saved desktop reads back different");
    return 0;
}
