// Feeds arbitrary bytes, saved under one of the image extensions, to the file entry points of
// the image loader: LoadImageFile (which decodes the formats Qt reads straight from the file)
// and GetImageDimensions (which reads only the header). Damaged files end in a status.
#include "FuzzUtil.h"

#include "foundation/uImageIO.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzUtil;
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        Scratch();
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size < 1)
        return 0;
    static const char* const exts[] = {".jpg", ".png", ".gif", ".tif", ".bmp", ".ico", ".cur", ".svg",
                                       ".xbm", ".jpeg", ".webp", ".avif", ".tga", ".psd", ".pcx", ".ani"};
    const uint8_t sel = data[0];
    const QString name = QStringLiteral("img") + QLatin1String(exts[(sel & 0x7f) % (sizeof(exts) / sizeof(exts[0]))]);
    const QString path = WriteInput(name, Bytes(data + 1, size - 1));

    ImageLoadOptions o;
    if (sel & 0x80)
        o.fitBox = QSize(37, 23);
    const ImageResult r = LoadImageFile(path, o);
    if (r.ok() && (r.image.isNull() || r.image.width() <= 0 || r.image.height() <= 0))
        Fail("a loaded image has no pixels");
    if (const auto s = GetImageDimensions(path))
        if (s->width() <= 0 || s->height() <= 0)
            Fail("a header gave a size without area");
    return 0;
}
