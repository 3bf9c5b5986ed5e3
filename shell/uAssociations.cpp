/*
 * Holds the table of file types and turns a row of it, chosen by index, into queries and
 * registrations in the desktop-integration layer. The index is the link to the callers, so both
 * functions that take one check its range first. Registration and the desktop launcher share one
 * rule for icons: they are looked for beside the program.
 */
#include "uAssociations.h"

#include <QFileInfo>

#include "foundation/uFileUtils.h"

namespace {
// One launcher serves every image type: a MIME type has one default handler, so the second
// identifier spelling of the JPEG item would only split image/jpeg between two launchers.
const QString kImageId = QStringLiteral("VisTrel_Image_File");
const QString kImageDescription = QStringLiteral("Vis Trel Image");
const QString kDocumentIcon = QStringLiteral("icoVistrel_Document.ico");

QString iconPath(const QString& programPath, const QString& iconFile)
{
    // For a program at /opt/v/app and icon icCBZ.ico this gives /opt/v/icCBZ.ico.
    const QString path = QFileInfo(programPath).absolutePath() + QLatin1Char('/') + iconFile;
    return QFileInfo::exists(path) ? path : QString();  // the program itself stands in for it
}
}  // namespace

const QList<TAssociationItem>& AssociationItems()
{
    // Row order gives the item numbers their meaning, so a row inserted in the middle renumbers
    // those after it. A row needs at least one extension, because AssociationRegistered calls
    // first() on the list.
    static const QList<TAssociationItem> items = {
        {QStringLiteral("JPEG Images"), {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe")},
         kImageDescription, kImageId, kDocumentIcon},
        {QStringLiteral("PNG Images"), {QStringLiteral(".png")}, kImageDescription, kImageId, kDocumentIcon},
        {QStringLiteral("WEBP Images"), {QStringLiteral(".webp")}, kImageDescription, kImageId, kDocumentIcon},
        {QStringLiteral("AVIF Images"), {QStringLiteral(".avif")}, kImageDescription, kImageId, kDocumentIcon},
        {QStringLiteral("GIF Images"), {QStringLiteral(".gif")}, kImageDescription, kImageId, kDocumentIcon},
        {QStringLiteral("BMP Images"), {QStringLiteral(".bmp")}, kImageDescription, kImageId, kDocumentIcon},
        {QStringLiteral("CBZ Comics"), {QStringLiteral(".cbz")}, QStringLiteral("CBZ Comic Book"),
         QStringLiteral("Vistrel_Comic_CBZ"), QStringLiteral("icCBZ.ico")},
        {QStringLiteral("CBR Comics"), {QStringLiteral(".cbr")}, QStringLiteral("CBR Comic Book"),
         QStringLiteral("Vistrel_Comic_CBR"), QStringLiteral("icCBR.ico")},
        {QStringLiteral("CB7 Comics"), {QStringLiteral(".cb7")}, QStringLiteral("CB7 Comic Book"),
         QStringLiteral("Vistrel_Comic_CB7"), QStringLiteral("icCBR.ico")},
        {QStringLiteral("cPub Comics"), {QStringLiteral(".cpub")}, QStringLiteral("cPub Comic Book"),
         QStringLiteral("Vistrel_Comic_cpub"), QStringLiteral("icCPUB.ico")},
        {QStringLiteral("CUR Files"), {QStringLiteral(".cur")}, kImageDescription, kImageId, kDocumentIcon},
    };
    return items;
}

bool AssociationRegistered(int item)
{
    const auto& items = AssociationItems();
    if (item < 0 || item >= items.size())
        return false;
    // The first extension answers for the whole row: item 0 asks about .jpg and not about .jpeg or
    // .jpe.
    return IsFileTypeRegisteredTo(items[item].Extensions.first(), items[item].ProgramId);
}

TShellResult RegisterAssociation(int item, const QString& programPath)
{
    const auto& items = AssociationItems();
    if (item < 0 || item >= items.size())
        return {};
    const TAssociationItem& a = items[item];
    TShellResult last;
    for (const QString& ext : a.Extensions) {
        last = RegisterFileType(programPath, iconPath(programPath, a.IconFile), a.ProgramId, ext, QString(),
                                a.Description, QStringLiteral("Open"), QStringLiteral("Open"), 0);
        // Nothing is rolled back on a failure: if .jpeg fails, .jpg stays registered and .jpe is
        // not tried.
        if (!last)
            return last;
    }
    return last;
}

TShellResult CreateDesktopIcon(const QString& programPath)
{
    const QString desktop = GetShellFolder(QStringLiteral("Desktop"));
    // A bare "/" counts as having no desktop folder, which keeps the launcher out of the root. Any
    // other value is joined to the file name without a separator, so it must end in a slash.
    if (desktop == QLatin1String("/")) {
        TShellResult none;
        none.message = QStringLiteral("no desktop folder");
        return none;
    }
    const QString file = desktop + QStringLiteral("Vistrel - Image Browser.desktop");
    if (QFileInfo::exists(file))
        ShellDeleteFile(file, true);
    const QString folder = QFileInfo(programPath).absolutePath();
    return CreateShortcut(programPath, folder, file, QStringLiteral("Vistrel - Image Browser"), QString(),
                          iconPath(programPath, QStringLiteral("icoVistrel_big.ico")), 0);
}
