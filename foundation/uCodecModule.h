#pragma once
// The AV1 picture codec (AVIF) and the Exif metadata reader live in a module of their own,
// libvistrel_codecs, loaded the first time a program needs one of them: their libraries (some
// thirty shared objects) stay out of every program start.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

struct FImageProperty;

enum class AvifDecodeStatus { Ok, Damaged, TooLarge, NoDecoder, OutOfMemory };

// The module's table. Both sides are built from this header; Size guards against a module
// left over from another build.
struct TCodecModuleApi {
    int Size = sizeof(TCodecModuleApi);
    // The file the AV1 library was loaded from, for messages.
    QString (*AvifLibraryPath)();
    // The AV1 decoder or encoder the library picks; empty when it has none.
    QString (*AvifCodecName)(bool encoder);
    // Decodes the first picture into ARGB32 (with alpha) or RGB32 within the decoders' size
    // limits; autoOrient applies the container's rotation and mirror. TooLarge sets size;
    // Damaged and NoDecoder set error.
    AvifDecodeStatus (*DecodeAvif)(const QByteArray& data, bool autoOrient, QImage& image,
                                   int& frames, QSize& size, QString& error);
    // The picture's size as shown (after the container's rotation), from its header.
    bool (*AvifSize)(const QByteArray& data, QSize& size);
    // bgra: RGB32 or ARGB32. quality 0..100. Empty with the error set when it fails.
    QByteArray (*EncodeAvif)(const QImage& bgra, int quality, int threads, QString& error);
    // The Exif orientation (1..8) of a TIFF-structured Exif block; 1 when absent or unreadable.
    int (*ExifOrientation)(const QByteArray& tiffBlock);
    // Fills the Exif texts and dates of the file; false when it has no readable Exif data.
    bool (*ReadExif)(const QByteArray& nativePath, FImageProperty& p);
};

// The module's table, loaded once on the first call (thread-safe); null when the module is not
// beside the program (or in its library folder ../lib/vistrel).
const TCodecModuleApi* CodecModule();
// What CodecModule() reports when it is null: where it was looked for.
QString CodecModuleMissingText();
