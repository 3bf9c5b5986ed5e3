#pragma once
// Our own decoders for the image formats that Qt does not read (or reads badly).
// Every reader takes the whole file in memory and returns a Format_ARGB32 image (straight
// alpha) or a status with a message. Readers validate every header field against the data
// size and ImageLimits before allocating, so damaged or hostile files end in DecodeError
// (or Unsupported for variants we cannot decode), never in a crash, a hang or a huge
// allocation. All readers are thread-safe and show no dialog.
//
// ProbeXSize takes the first bytes of a file and returns the dimensions from the header
// without decoding; nullopt when the bytes do not hold a valid header (or the format keeps
// its size where a head cannot reach it).
#include "uImageTypes.h"

#include <QByteArray>
#include <QSize>
#include <functional>
#include <optional>

ImageResult ReadTGA(const QByteArray& data);
std::optional<QSize> ProbeTGASize(const QByteArray& head);

ImageResult ReadPCX(const QByteArray& data);
std::optional<QSize> ProbePCXSize(const QByteArray& head);

// Merged (flattened) image of a Photoshop document; PSB large documents too.
ImageResult ReadPSD(const QByteArray& data);
std::optional<QSize> ProbePSDSize(const QByteArray& head);

// First frame of an animated cursor; pageCount is the number of animation steps.
ImageResult ReadANI(const QByteArray& data);
std::optional<QSize> ProbeANISize(const QByteArray& head);

// OpenRaster: the visible layers composited, or mergedimage.png when there is no usable stack.
ImageResult ReadORA(const QByteArray& data);
std::optional<QSize> ProbeORASize(const QByteArray& head);

// Paint.NET document: all visible layers flattened with their blend modes and opacity.
ImageResult ReadPDN(const QByteArray& data);
std::optional<QSize> ProbePDNSize(const QByteArray& head);

// LazPaint document: the flat image that the editor stores beside the layers.
ImageResult ReadLZP(const QByteArray& data);
std::optional<QSize> ProbeLZPSize(const QByteArray& head);

// Baseline, progressive and greyscale JPEG decoded by libjpeg straight into the rows of a
// Format_RGB32 image, without applying the orientation. Once the header is read,
// minimumSize(stored size, EXIF orientation 1..8) names the least size wanted in the stored
// orientation (empty: full size); the largest DCT reduction (1/2, 1/4, 1/8) that still covers
// it is used. `orientation` receives the EXIF orientation (1 when none). Unsupported (CMYK,
// YCCK and other colour spaces) leaves the file to another reader.
ImageResult ReadJPEG(const uchar* data, qint64 size, const std::function<QSize(QSize, int)>& minimumSize,
                     int* orientation);
// The EXIF orientation tag (1..8) of an APP1 "Exif" block; 1 when it holds none.
int ExifOrientationOfBlock(const uchar* data, qint64 size);
