/*
 * Passes both requests to the writers module; without it the caller gets a null image and, where
 * error is given, the reason.
 */
#include "uCodeGenerators.h"

#include "foundation/uWriterModule.h"

QImage MakeIndustrial2of5(const QString& text, QString* error)
{
    if (const TWriterModuleApi* w = WriterModule())
        return w->Industrial2of5(text, error);
    if (error)
        *error = WriterModuleMissingText();
    return {};
}

QImage MakeQRCode(const QString& text, QString* error)
{
    if (const TWriterModuleApi* w = WriterModule())
        return w->QRCode(text, error);
    if (error)
        *error = WriterModuleMissingText();
    return {};
}
