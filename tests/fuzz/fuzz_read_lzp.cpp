// Feeds arbitrary bytes to the LZP reader and its header probe.
#include "readers/uImageReaders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const ImageResult r = ReadLZP(data);
    if (r.ok() && (r.image.format() != QImage::Format_ARGB32 || !ImageLimits::sizeAllowed(r.image.width(), r.image.height())))
        __builtin_trap();
    if (!r.ok() && r.message.isEmpty())
        __builtin_trap();
    ProbeLZPSize(data);
    return 0;
}
