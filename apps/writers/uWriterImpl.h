/*
 * Declares the writers for codes, paged TIFFs, animated GIFs and workbooks in Qt types and void*
 * handles, so the library types stay out of the signatures. TIFF and GIF output runs as open, add
 * pages or frames, close, with the handle from open passed along; WriteXlsxImpl does its work in
 * one call.
 */
#pragma once
// The writer module's functions, gathered into its table by uWriterModuleImpl.cpp.
#include "foundation/uWriterModule.h"

QImage Industrial2of5Impl(const QString& text, QString* error);
QImage QRCodeImpl(const QString& text, QString* error);

void* TiffOpenImpl(int fd, const QByteArray& name, QString& error);
bool TiffWritePageImpl(void* tiff, const QImage& page, int index, int pages, QString& error);
bool TiffCloseImpl(void* tiff, int& writeErrno, QString& error);

TGifFrame QuantiseGifFrameImpl(const QImage& picture);
void* GifOpenImpl(std::function<qint64(const char*, qint64)> write, QSize canvas, QString& error);
bool GifPutFrameImpl(void* gif, TGifFrame& frame, int delayMs, QString& error);
bool GifCloseImpl(void* gif, bool abandon, QString& error);

XlsxStatus WriteXlsxImpl(const QByteArray& fileName, const QByteArray& tempDir, const std::vector<QStringList>& rows,
                         int columns, QString& error);
