#include "uResample.h"
#include "uWorkPools.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Fine resampling works in two separable passes over premultiplied 8-bit pixels:
//   1. every source row is filtered horizontally into a 16-bit intermediate row
//      (each channel scaled by 2^7 to keep precision between the passes);
//   2. every output row is filtered vertically from the intermediate rows.
// Filter weights are precomputed once per output column and row, normalised so they sum to
// one and quantised to 14-bit fixed point so that they still sum to exactly one: a constant
// image stays exactly constant. Both passes use integer multiply-add
// (pairs of taps per instruction), so the hot loops vectorise with plain SSE2.

namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kMidBits = 7;                  // extra precision of the intermediate rows
constexpr int kMidMax = 255 << kMidBits;
constexpr int kHorzShift = kWeightBits - kMidBits;
constexpr int kVertShift = kWeightBits + kMidBits;
constexpr int kAlphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

// Below this many multiply-adds a resample runs on the calling thread only.
constexpr qint64 kParallelWork = 1 << 20;
// Largest band of output rows filtered from one intermediate buffer.
constexpr int kBandRows = 256;

// ---------------------------------------------------------------------------------------------
// Filter kernels

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= M_PI;
    return std::sin(x) / x;
}

double boxKernel(double x)
{
    x = std::fabs(x);
    return x < 0.5 ? 1.0 : (x == 0.5 ? 0.5 : 0.0);
}

double linearKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Flat over the middle half of the pixel, a cosine step between neighbours over the other half.
double halfCosineKernel(double x)
{
    x = std::fabs(x);
    if (x <= 0.25)
        return 1.0;
    if (x >= 0.75)
        return 0.0;
    return 0.5 + 0.5 * std::cos(M_PI * (x - 0.25) * 2.0);
}

// A cosine step over the whole distance between neighbours.
double cosineKernel(double x)
{
    x = std::fabs(x);
    return x < 1.0 ? 0.5 + 0.5 * std::cos(M_PI * x) : 0.0;
}

// The (B, C) family of cubic filters.
double cubicKernel(double x, double b, double c)
{
    x = std::fabs(x);
    const double x2 = x * x, x3 = x2 * x;
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x3 + (-18 + 12 * b + 6 * c) * x2 + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x3 + (6 * b + 30 * c) * x2 + (-12 * b - 48 * c) * x + (8 * b + 24 * c)) / 6.0;
    return 0.0;
}

double bicubicKernel(double x) { return cubicKernel(x, 0.0, 0.5); }
double mitchellKernel(double x) { return cubicKernel(x, 1.0 / 3.0, 1.0 / 3.0); }
double splineKernel(double x) { return cubicKernel(x, 1.0, 0.0); }

template <int N>
double lanczosKernel(double x)
{
    x = std::fabs(x);
    return x < N ? sinc(x) * sinc(x / N) : 0.0;
}

struct Kernel {
    double support;
    double (*weight)(double);
};

Kernel kernelFor(ResampleFilter filter, bool shrinking)
{
    switch (filter) {
    case rfBox: return {0.5, boxKernel};
    case rfLinear: return {1.0, linearKernel};
    case rfHalfCosine: return {1.0, halfCosineKernel};
    case rfCosine: return {1.0, cosineKernel};
    case rfBicubic: return {2.0, bicubicKernel};
    case rfMitchell: return {2.0, mitchellKernel};
    case rfSpline: return {2.0, splineKernel};
    case rfLanczos2: return {2.0, lanczosKernel<2>};
    case rfLanczos3: return {3.0, lanczosKernel<3>};
    case rfLanczos4: return {4.0, lanczosKernel<4>};
    case rfBestQuality: break;
    }
    return shrinking ? Kernel{3.0, lanczosKernel<3>} : Kernel{2.0, mitchellKernel};
}

// ---------------------------------------------------------------------------------------------
// Precomputed contributions of the source pixels to each output pixel along one axis

struct Taps {
    int stride = 0;                 // weight slots per output index
    std::vector<int> start;         // first source index
    std::vector<int> count;         // number of source pixels used
    std::vector<int16_t> weights;   // stride slots per output index, fixed point
};

Taps buildTaps(int srcN, int dstN, ResampleFilter filter)
{
    Taps t;
    t.start.resize(dstN);
    t.count.resize(dstN);
    if (srcN == dstN) {
        t.stride = 1;
        t.weights.assign(dstN, int16_t(kWeightOne));
        for (int i = 0; i < dstN; ++i) {
            t.start[i] = i;
            t.count[i] = 1;
        }
        return t;
    }

    const double scale = double(srcN) / double(dstN);
    const Kernel kernel = kernelFor(filter, scale > 1.0);
    const double stretch = std::max(1.0, scale);   // widen the filter when shrinking
    const double support = kernel.support * stretch;
    t.stride = std::min(srcN, int(std::ceil(support * 2.0)) + 2) + 1;   // +1: even padding
    t.weights.assign(size_t(t.stride) * dstN, 0);

    std::vector<double> w(size_t(t.stride) + 2);
    std::vector<int> q(size_t(t.stride) + 2);
    for (int i = 0; i < dstN; ++i) {
        const double center = (i + 0.5) * scale - 0.5;
        int lo = std::max(0, int(std::floor(center - support)));
        int hi = std::min(srcN - 1, int(std::ceil(center + support)));
        int n = 0;
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            w[n] = kernel.weight((j - center) / stretch);
            sum += w[n++];
        }
        if (!(sum > 1e-9)) {
            // No usable weight (cannot happen with these kernels, but never divide by zero).
            lo = std::clamp(int(std::floor(center + 0.5)), 0, srcN - 1);
            n = 1;
            w[0] = sum = 1.0;
        }
        // Quantise the running sum rather than each weight: the rounding errors cannot pile
        // up (even over thousands of tiny weights of a large reduction) and the fixed-point
        // weights sum to exactly one.
        double running = 0.0;
        int previous = 0;
        for (int k = 0; k < n; ++k) {
            running += w[k] / sum * kWeightOne;
            const int rounded = k == n - 1 ? kWeightOne : int(std::lround(running));
            q[k] = rounded - previous;
            previous = rounded;
        }
        // Drop zero weights at both ends.
        int first = 0, last = n - 1;
        while (first < last && q[first] == 0)
            ++first;
        while (last > first && q[last] == 0)
            --last;
        int s = lo + first;
        int c = last - first + 1;
        int16_t* dst = &t.weights[size_t(i) * t.stride];
        int off = 0;
        // Even tap counts let the passes take two source pixels per step; pad with a zero
        // weight on whichever side stays inside the row.
        if ((c & 1) && c < srcN) {
            if (s + c >= srcN) {
                --s;
                off = 1;
            }
            ++c;
        }
        for (int k = first; k <= last; ++k)
            dst[off + k - first] = int16_t(q[k]);
        t.start[i] = s;
        t.count[i] = c;
    }
    return t;
}

inline int32_t weightPair(const int16_t* w)
{
    int32_t p;
    std::memcpy(&p, w, sizeof p);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Horizontal pass: one premultiplied 8-bit row -> one 16-bit intermediate row

void horizontalRow(const uint8_t* src, int16_t* dst, int dstW, const Taps& t)
{
    for (int x = 0; x < dstW; ++x) {
        const int16_t* w = &t.weights[size_t(x) * t.stride];
        const uint8_t* p = src + size_t(t.start[x]) * 4;
        const int n = t.count[x];
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = _mm_set1_epi32(1 << (kHorzShift - 1));
        int k = 0;
        for (; k + 1 < n; k += 2) {
            __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + k * 4)), zero);
            v = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));   // c0 c1 pairs per channel
            acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(weightPair(w + k))));
        }
        if (k < n) {
            int32_t px;
            std::memcpy(&px, p + k * 4, 4);
            __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(px), zero), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(uint16_t(w[k]))));
        }
        acc = _mm_srai_epi32(acc, kHorzShift);
        __m128i r = _mm_packs_epi32(acc, acc);
        r = _mm_min_epi16(_mm_max_epi16(r, zero), _mm_set1_epi16(kMidMax));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + size_t(x) * 4), r);
#else
        int32_t acc[4] = {1 << (kHorzShift - 1), 1 << (kHorzShift - 1), 1 << (kHorzShift - 1),
                          1 << (kHorzShift - 1)};
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < 4; ++ch)
                acc[ch] += int32_t(p[k * 4 + ch]) * w[k];
        for (int ch = 0; ch < 4; ++ch)
            dst[size_t(x) * 4 + ch] = int16_t(std::clamp(acc[ch] >> kHorzShift, 0, kMidMax));
#endif
    }
}

// ---------------------------------------------------------------------------------------------
// Vertical pass: intermediate rows -> one premultiplied 8-bit output row

void verticalRow(const int16_t* mid, size_t rowLen, int start, int n, const int16_t* w, uint8_t* dst)
{
    const int16_t* base = mid + size_t(start) * rowLen;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kVertShift - 1));
    for (; i + 16 <= rowLen; i += 16) {
        __m128i a0 = round, a1 = round, a2 = round, a3 = round;
        const int16_t* r = base + i;
        int k = 0;
        for (; k + 1 < n; k += 2, r += 2 * rowLen) {
            const __m128i ww = _mm_set1_epi32(weightPair(w + k));
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 8));
            const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + rowLen));
            const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + rowLen + 8));
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(x0, y0), ww));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(x0, y0), ww));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(x1, y1), ww));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(x1, y1), ww));
        }
        if (k < n) {
            const __m128i ww = _mm_set1_epi32(uint16_t(w[k]));
            const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
            const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 8));
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi16(x0, zero), ww));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi16(x0, zero), ww));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi16(x1, zero), ww));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi16(x1, zero), ww));
        }
        a0 = _mm_srai_epi32(a0, kVertShift);
        a1 = _mm_srai_epi32(a1, kVertShift);
        a2 = _mm_srai_epi32(a2, kVertShift);
        a3 = _mm_srai_epi32(a3, kVertShift);
        __m128i px = _mm_packus_epi16(_mm_packs_epi32(a0, a1), _mm_packs_epi32(a2, a3));
        // Premultiplied colour can never exceed its alpha (filter overshoot would).
        __m128i alpha = kAlphaByte == 3 ? _mm_srli_epi32(px, 24) : _mm_and_si128(px, _mm_set1_epi32(0xFF));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        px = _mm_min_epu8(px, alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), px);
    }
#endif
    for (; i < rowLen; i += 4) {
        int32_t acc[4] = {1 << (kVertShift - 1), 1 << (kVertShift - 1), 1 << (kVertShift - 1),
                          1 << (kVertShift - 1)};
        const int16_t* r = base + i;
        for (int k = 0; k < n; ++k, r += rowLen)
            for (int ch = 0; ch < 4; ++ch)
                acc[ch] += int32_t(r[ch]) * w[k];
        int v[4];
        for (int ch = 0; ch < 4; ++ch)
            v[ch] = std::clamp(acc[ch] >> kVertShift, 0, 255);
        for (int ch = 0; ch < 4; ++ch)
            dst[i + ch] = uint8_t(ch == kAlphaByte ? v[ch] : std::min(v[ch], v[kAlphaByte]));
    }
}

// ---------------------------------------------------------------------------------------------

// Number of pieces worth splitting n items of the given cost into: 1 for small work.
int pieceCount(int n, qint64 workPerItem)
{
    const int threads = QThread::idealThreadCount();
    if (threads <= 1 || n < 2 || qint64(n) * workPerItem < kParallelWork)
        return 1;
    return std::min(n, threads * 2);
}

// Runs fn(begin, end) over [0, n) in the given number of pieces. The calling thread works
// through the pieces itself and takes in only pool threads that are idle at that moment
// (tryStart never queues), so a call from inside a pool job cannot wait on jobs that need the
// very threads it occupies, however busy the pool is.
template <typename F>
void forRanges(int n, int pieces, const F& fn)
{
    if (pieces <= 1 || n <= 1) {
        fn(0, n);
        return;
    }
    struct Shared {
        std::atomic<int> next{0};
        int helpers = 0;  // guarded by lock
        std::mutex lock;
        std::condition_variable done;
    };
    const auto shared = std::make_shared<Shared>();
    auto work = [&fn, n, pieces, raw = shared.get()] {
        for (int c; (c = raw->next.fetch_add(1)) < pieces;)
            fn(int(qint64(n) * c / pieces), int(qint64(n) * (c + 1) / pieces));
    };
    // The program's helper pool, never Qt's global one: a decode job that scales its picture
    // runs on another pool and may still run while the program ends, after Qt's global pool is gone.
    TWorkPool& pool = HelperPool();
    const int wanted = std::min(pieces, QThread::idealThreadCount()) - 1;
    for (int i = 0; i < wanted; ++i) {
        {
            std::lock_guard<std::mutex> g(shared->lock);
            ++shared->helpers;
        }
        const bool started = pool.TryStart([work, shared] {
            work();
            std::lock_guard<std::mutex> g(shared->lock);
            if (--shared->helpers == 0)
                shared->done.notify_all();
        });
        if (!started) {
            std::lock_guard<std::mutex> g(shared->lock);
            --shared->helpers;
            break;
        }
    }
    work();
    std::unique_lock<std::mutex> g(shared->lock);
    shared->done.wait(g, [&] { return shared->helpers == 0; });
}

QImage::Format outputFormat(const QImage& source)
{
    if (source.format() == QImage::Format_ARGB32_Premultiplied)
        return QImage::Format_ARGB32_Premultiplied;
    return source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

QImage stretchNearest(const QImage& source, int width, int height)
{
    const QImage::Format fmt = outputFormat(source);
    const QImage src = source.format() == fmt ? source : source.convertToFormat(fmt);
    QImage out(width, height, fmt);
    if (src.isNull() || out.isNull())
        return {};
    const int sw = src.width(), sh = src.height();
    std::vector<int> xs(width);
    for (int x = 0; x < width; ++x)
        xs[x] = int(std::min<qint64>(sw - 1, (qint64(2 * x + 1) * sw) / (qint64(2) * width)));
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    forRanges(height, pieceCount(height, width), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const int sy = int(std::min<qint64>(sh - 1, (qint64(2 * y + 1) * sh) / (qint64(2) * height)));
            const auto* s = reinterpret_cast<const uint32_t*>(src.constScanLine(sy));
            auto* d = reinterpret_cast<uint32_t*>(outBits + outStride * y);
            for (int x = 0; x < width; ++x)
                d[x] = s[xs[x]];
        }
    });
    return out;
}

QImage resampleFine(const QImage& source, int width, int height, ResampleFilter filter)
{
    // The passes read premultiplied pixels. Straight-alpha rows are premultiplied (and the
    // output rows unpremultiplied) band by band, so those conversions run in parallel too.
    const QImage::Format outFmt = outputFormat(source);
    const QImage::Format srcFmt = outFmt == QImage::Format_ARGB32_Premultiplied ? outFmt
                                  : outFmt == QImage::Format_RGB32              ? outFmt
                                                                                : QImage::Format_ARGB32;
    const QImage src = source.format() == srcFmt ? source : source.convertToFormat(srcFmt);
    const bool straight = srcFmt == QImage::Format_ARGB32;
    QImage out(width, height, outFmt);
    if (src.isNull() || out.isNull())
        return {};
    const int sw = src.width(), sh = src.height();
    const Taps tx = buildTaps(sw, width, filter);
    const Taps ty = buildTaps(sh, height, filter);

    // Output rows go in bands; each band filters just the source rows it needs into a
    // private intermediate buffer, which stays small and cache-warm. Bands overlap by the
    // filter's reach, a small price for never holding a whole intermediate image.
    const size_t rowLen = size_t(width) * 4;
    const qint64 rowWork = qint64(width) * (ty.stride + tx.stride * std::max(1, sh / height));
    const int bands = std::max(pieceCount(height, rowWork), (height + kBandRows - 1) / kBandRows);
    std::atomic<bool> failed = false;
    // Row pointers from one bits() call: scanLine() on the shared image from several
    // threads would race in its detach bookkeeping.
    uchar* const outBits = out.bits();
    const qsizetype outStride = out.bytesPerLine();
    forRanges(height, bands, [&](int y0, int y1) {
        // Padding can move a start back by one, so starts are not strictly monotonic.
        int r0 = ty.start[y0], r1 = r0;
        for (int y = y0; y < y1; ++y) {
            r0 = std::min(r0, ty.start[y]);
            r1 = std::max(r1, ty.start[y] + ty.count[y]);
        }
        // Left uninitialised: every element is written by the horizontal pass.
        std::unique_ptr<int16_t[]> mid(new (std::nothrow) int16_t[rowLen * (r1 - r0)]);
        std::unique_ptr<QRgb[]> line(straight ? new (std::nothrow) QRgb[sw] : nullptr);
        if (!mid || (straight && !line)) {
            failed = true;
            return;
        }
        for (int r = r0; r < r1; ++r) {
            const uchar* row = src.constScanLine(r);
            if (straight) {
                const auto* s = reinterpret_cast<const QRgb*>(row);
                for (int x = 0; x < sw; ++x)
                    line[x] = qPremultiply(s[x]);
                row = reinterpret_cast<const uchar*>(line.get());
            }
            horizontalRow(row, mid.get() + rowLen * (r - r0), width, tx);
        }
        for (int y = y0; y < y1; ++y) {
            uchar* row = outBits + outStride * y;
            verticalRow(mid.get(), rowLen, ty.start[y] - r0, ty.count[y], &ty.weights[size_t(y) * ty.stride], row);
            if (straight) {
                auto* d = reinterpret_cast<QRgb*>(row);
                for (int x = 0; x < width; ++x)
                    d[x] = qUnpremultiply(d[x]);
            }
        }
    });
    if (failed)
        return {};
    return out;
}

} // namespace

QStringList ResampleFilterCaptions()
{
    return {QStringLiteral("Box"),      QStringLiteral("Linear"),   QStringLiteral("Hal fCosine"),
            QStringLiteral("Cosine"),   QStringLiteral("Bicubic"),  QStringLiteral("Mitchell"),
            QStringLiteral("Spline"),   QStringLiteral("Lanczos2"), QStringLiteral("Lanczos3"),
            QStringLiteral("Lanczos4"), QStringLiteral("Best Quality")};
}

ResampleFilter ResampleFilterFromCode(int code)
{
    return code >= rfBox && code <= rfLanczos4 ? ResampleFilter(code) : rfBestQuality;
}

QImage ResampleImage(const QImage& source, int width, int height, ResampleFilter filter, bool fast)
{
    if (source.isNull() || width < 1 || height < 1)
        return {};
    if (fast)
        return stretchNearest(source, width, height);
    return resampleFine(source, width, height, ResampleFilterFromCode(filter));
}
