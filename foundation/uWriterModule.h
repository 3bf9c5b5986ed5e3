#pragma once
// Writers built on outside libraries that most runs never use: bar codes and QR codes (zint,
// qrcodegen), multi-page TIFF (libtiff), animated GIF with reduced colours (giflib,
// libimagequant) and .xlsx workbooks (libxlsxwriter). They live in the module
// libvistrel_writers, loaded the first time one of them is needed, so their libraries stay out
// of every program start. The callers keep the rest (decoding, atomic files, progress).
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// One picture reduced to at most 256 colours.
struct TGifFrame {
    bool ok = false;
    QString error;
    std::vector<uchar> indexes;  // width x height palette indexes
    std::vector<QRgb> palette;
    int transparent = -1;  // palette index of the transparent colour, -1 for none
};

enum class XlsxStatus { Ok, TooLarge, Failed };

struct TWriterModuleApi {
    int Size = sizeof(TWriterModuleApi);

    // Bar codes and QR codes as MakeIndustrial2of5 and MakeQRCode (generators) describe them.
    QImage (*Industrial2of5)(const QString& text, QString* error);
    QImage (*QRCode)(const QString& text, QString* error);

    // Multi-page TIFF (LZW, one page per picture at its own size) on a descriptor that can seek
    // and be read back; the descriptor stays the caller's. Failures set error to the TIFF
    // library's text. TiffClose flushes and frees; writeErrno is the errno of the first failed
    // write (0 when none failed).
    void* (*TiffOpen)(int fd, const QByteArray& name, QString& error);
    bool (*TiffWritePage)(void* tiff, const QImage& page, int index, int pages, QString& error);
    bool (*TiffClose)(void* tiff, int& writeErrno, QString& error);

    // A picture of the canvas's size reduced to at most 256 colours with dithering.
    TGifFrame (*QuantiseGifFrame)(const QImage& picture);
    // A looping animated GIF written through write (returns the bytes it took; fewer is a
    // failure). GifOpen writes the screen and the loop block; GifClose ends the file, or only
    // frees it when abandon is set. Failures set error to "<step> - <reason>" (GifClose: the reason).
    void* (*GifOpen)(std::function<qint64(const char*, qint64)> write, QSize canvas, QString& error);
    bool (*GifPutFrame)(void* gif, TGifFrame& frame, int delayMs, QString& error);
    bool (*GifClose)(void* gif, bool abandon, QString& error);

    // The rows as text cells of the first sheet of an .xlsx workbook written to fileName, its
    // work files in tempDir. TooLarge: more rows or columns than a sheet holds, or a cell too long.
    XlsxStatus (*WriteXlsx)(const QByteArray& fileName, const QByteArray& tempDir, const std::vector<QStringList>& rows,
                            int columns, QString& error);
};

// The module's table, loaded on the first call (thread-safe); null when it cannot be loaded.
const TWriterModuleApi* WriterModule();
QString WriterModuleMissingText();
