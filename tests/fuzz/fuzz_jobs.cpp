// Feeds arbitrary bytes to the readers of the batch job files: conversion jobs (.vtbcj),
// resize jobs (.vtbrj) and text report definitions (.vtorf). The first byte picks the
// reader. What was read is saved and read again and must come back the same.
#include "FuzzUtil.h"

#include "batch/uBatchConvertJob.h"
#include "batch/uBatchResizeJob.h"
#include "batch/uOutputToText.h"

namespace {

// Whatever the load leaves in files and o is the reference, however damaged the input; its result
// is not looked at.
void convertJob(const QByteArray& bytes)
{
    using namespace FuzzUtil;
    const QString in = WriteInput(QStringLiteral("a.vtbcj"), bytes);
    const QString out = Scratch() + QStringLiteral("/b.vtbcj");
    // The scratch folder lasts for the whole process, so the output of an earlier run is removed
    // before this one saves.
    QFile::remove(out);
    QStringList files, files2;
    TBatchConvertOptions o, o2;
    LoadBatchConvertJob(in, files, o);
    // Called for its handling of whatever format was read; the answer is dropped.
    BatchConvertExtension(o.OutputFormat);
    // A refused save ends the run quietly, since there is nothing to compare.
    if (!SaveBatchConvertJob(out, files, o))
        return;
    LoadBatchConvertJob(out, files2, o2);
    if (files2 != files || !(o2 == o))
        Fail("a saved conversion job reads back different");
}

void resizeJob(const QByteArray& bytes)
{
    using namespace FuzzUtil;
    const QString in = WriteInput(QStringLiteral("a.vtbrj"), bytes);
    const QString out = Scratch() + QStringLiteral("/b.vtbrj");
    QFile::remove(out);
    TBatchResizeJob job, job2;
    LoadBatchResizeJob(in, job);
    // Applies the replacements just read to a fixed name, so damaged rules are used as well as
    // stored.
    BatchResizeReplaceName(QStringLiteral("Some Name.jpg"), job.Replacements);
    if (!SaveBatchResizeJob(out, job))
        return;
    LoadBatchResizeJob(out, job2);
    if (job2.Files != job.Files || job2.Sizes != job.Sizes || job2.Replacements != job.Replacements
        || !(job2.Options == job.Options))
        Fail("a saved resize job reads back different");
}

void report(const QByteArray& bytes)
{
    using namespace FuzzUtil;
    const QString in = WriteInput(QStringLiteral("a.vtorf"), bytes);
    const QString out = Scratch() + QStringLiteral("/b.vtorf");
    QFile::remove(out);
    TOutputReport r, r2;
    // Unlike the two job loads, this result is checked: the file exists, so loading has to succeed
    // whatever its bytes are.
    if (!LoadOutputReport(in, r))
        Fail("an existing report definition did not load");
    OutputMaskText(r);
    if (!SaveOutputReport(out, r))
        return;
    if (!LoadOutputReport(out, r2))
        Fail("a saved report definition did not load");
    if (r2.Header != r.Header || r2.Mask != r.Mask || r2.Footer != r.Footer || r2.Trim != r.Trim)
        Fail("a saved report definition reads back different");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no byte to pick a reader, and size - 1 would wrap around. A single byte
    // is enough and gives the reader an empty file.
    if (size < 1)
        return 0;
    const QByteArray bytes = FuzzUtil::Bytes(data + 1, size - 1);
    // The remainder keeps each byte value usable: 7 % 3 is 1, a resize job.
    switch (data[0] % 3) {
    case 0: convertJob(bytes); break;
    case 1: resizeJob(bytes); break;
    default: report(bytes); break;
    }
    return 0;
}
