// Bar codes (zint) and QR codes (qrcodegen) as 8-bit grey pictures, black modules on white.
#include "uWriterImpl.h"

#include <qrcodegen.hpp>
#include <zint.h>

#include <exception>
#include <memory>
#include <vector>

namespace {
constexpr int kBarUnit = 2;      // pixels per narrow element
constexpr int kBarHeight = 256;
constexpr int kQRModule = 4;     // pixels per module side
constexpr int kQRBorder = 8;     // white pixels around the symbol

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool allDigits(const QByteArray& bytes)
{
    for (char c : bytes)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool allAlphanumeric(const QByteArray& bytes)
{
    static const QByteArray set("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
    for (char c : bytes)
        if (c == '\0' || !set.contains(c))
            return false;
    return true;
}
}

QImage Industrial2of5Impl(const QString& text, QString* error)
{
    const QByteArray data = text.toUtf8();
    if (data.isEmpty() || !allDigits(data)) {
        setError(error, QStringLiteral("Only the digits 0 to 9 can be encoded"));
        return {};
    }
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        setError(error, QStringLiteral("Out of memory"));
        return {};
    }
    sym->symbology = BARCODE_C25IND;
    sym->input_mode = DATA_MODE;
    const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR || sym->width < 1) {
        setError(error, QString::fromLatin1(sym->errtxt));
        return {};
    }
    // The encoder gives one row of modules, a wide element being three modules; every module
    // becomes kBarUnit pixel columns over the full height.
    QImage img(sym->width * kBarUnit, kBarHeight, QImage::Format_Grayscale8);
    img.fill(255);
    std::vector<uchar> row(size_t(img.width()), 255);
    for (int x = 0; x < sym->width; ++x)
        if ((sym->encoded_data[0][x >> 3] >> (x & 7)) & 1)
            for (int k = 0; k < kBarUnit; ++k)
                row[size_t(x * kBarUnit + k)] = 0;
    for (int y = 0; y < img.height(); ++y)
        std::copy(row.begin(), row.end(), img.scanLine(y));
    return img;
}

QImage QRCodeImpl(const QString& text, QString* error)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    const QByteArray data = text.toUtf8();
    std::vector<QrSegment> segs;
    try {
        if (!data.isEmpty() && allDigits(data))
            segs.push_back(QrSegment::makeNumeric(data.constData()));
        else if (!data.isEmpty() && allAlphanumeric(data))
            segs.push_back(QrSegment::makeAlphanumeric(data.constData()));
        else
            segs.push_back(QrSegment::makeBytes(std::vector<std::uint8_t>(data.begin(), data.end())));
        const QrCode qr = QrCode::encodeSegments(segs, QrCode::Ecc::HIGH, QrCode::MIN_VERSION, QrCode::MAX_VERSION,
                                                 0, false);
        const int n = qr.getSize();
        const int side = n * kQRModule + 2 * kQRBorder;
        QImage img(side, side, QImage::Format_Grayscale8);
        img.fill(255);
        for (int my = 0; my < n; ++my)
            for (int mx = 0; mx < n; ++mx)
                if (qr.getModule(mx, my))
                    for (int dy = 0; dy < kQRModule; ++dy) {
                        uchar* line = img.scanLine(kQRBorder + my * kQRModule + dy);
                        std::fill_n(line + kQRBorder + mx * kQRModule, kQRModule, uchar(0));
                    }
        return img;
    } catch (const qrcodegen::data_too_long&) {
        setError(error, QStringLiteral("The text is too long for a QR code"));
    } catch (const std::exception& e) {
        setError(error, QString::fromLocal8Bit(e.what()));
    }
    return {};
}
