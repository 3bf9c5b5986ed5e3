// The writer module: loaded by the programs the first time they make a code, a paged image or
// a workbook; everything here is reached through the table VistrelWriterModule returns.
#include "uWriterImpl.h"

namespace {
const TWriterModuleApi kApi{sizeof(TWriterModuleApi),
                            &Industrial2of5Impl,
                            &QRCodeImpl,
                            &TiffOpenImpl,
                            &TiffWritePageImpl,
                            &TiffCloseImpl,
                            &QuantiseGifFrameImpl,
                            &GifOpenImpl,
                            &GifPutFrameImpl,
                            &GifCloseImpl,
                            &WriteXlsxImpl};
}

extern "C" Q_DECL_EXPORT const TWriterModuleApi* VistrelWriterModule() { return &kApi; }
