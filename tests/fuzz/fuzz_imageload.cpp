// Feeds arbitrary bytes to the image loader under each extension it dispatches on, with and
// without a fit box, to check that damaged files end in a status and never in a crash.
#include "uImageIO.h"

#include <QGuiApplication>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char arg0[] = "fuzz";
    static char* argv[] = {arg0, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size < 1)
        return 0;
    static const char* const exts[] = {".jpg", ".png", ".gif", ".tif", ".webp", ".avif",
                                       ".ico", ".cur", ".bmp", ".svg", ".xbm"};
    const uint8_t sel = data[0];
    const QString ext = QString::fromLatin1(exts[(sel & 0x7f) % (sizeof(exts) / sizeof(exts[0]))]);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    ImageLoadOptions o;
    if (sel & 0x80)
        o.fitBox = QSize(37, 23);
    ImageResult r = LoadImageData(bytes, ext, o);
    if (r.ok() && (r.image.width() <= 0 || r.image.height() <= 0))
        __builtin_trap();
    return 0;
}
