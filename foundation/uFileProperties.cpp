/*
 * Shows the properties of one existing file, asking the desktop's file manager over the session
 * bus first and falling back to a small dialog built here. The fallback runs when dbus-send is not
 * found and also when its call does not succeed. The returned value tells the caller which window
 * appeared, or that there was no file to show.
 */
#include "uFileProperties.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QUrl>
#include <QVBoxLayout>

#include "uDialogUtil.h"
#include "uImageProperties.h"
#include "uProcessRunner.h"
#include "uShellIntegration.h"
#include "uTextUtils.h"

namespace {

// Our own properties window, for desktops without a file manager that offers one.
void showOwnPropertiesDialog(const QString& fileName)
{
    FImageProperty p;
    // The hash properties are masked out because no row below shows them and a digest needs the
    // whole file read.
    GetImageProperties(fileName, p, PropAll & ~PropHashes);
    QDialog dlg(DialogParent());
    dlg.setObjectName(QStringLiteral("frmFileProperties"));
    dlg.setWindowTitle(QFileInfo(fileName).fileName());
    auto* form = new QFormLayout;
    // A row with an empty value is dropped with its label, so callers of this lambda need not test
    // their text first.
    auto add = [&](const QString& label, const QString& value) {
        if (value.isEmpty())
            return;
        auto* v = new QLabel(value);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // File names may contain "<" or "&"; plain text keeps the label from reading them as
        // markup.
        v->setTextFormat(Qt::PlainText);
        form->addRow(label, v);
    };
    const QLocale loc;
    add(QStringLiteral("File:"), QDir::toNativeSeparators(fileName));
    add(QStringLiteral("Type:"), GetFileTypeName(QLatin1Char('.') + QFileInfo(fileName).suffix()));
    add(QStringLiteral("Size:"), FormatByteSize(quint64(p.FileSize)) + QStringLiteral(" (")
            + IntToStrThousands(p.FileSize) + QStringLiteral(" bytes)"));
    // A file without a known picture width gets no Dimensions row instead of "0 x 0".
    if (p.Width > 0)
        add(QStringLiteral("Dimensions:"), QStringLiteral("%1 x %2 (%3)").arg(p.Width).arg(p.Height).arg(p.MegaPixels));
    if (p.Created.isValid())
        add(QStringLiteral("Created:"), loc.toString(p.Created, QLocale::ShortFormat));
    if (p.Modified.isValid())
        add(QStringLiteral("Modified:"), loc.toString(p.Modified, QLocale::ShortFormat));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // exec() blocks until the dialog is closed, so a dialog on the stack lives long enough.
    dlg.exec();
}

}  // namespace

FilePropertiesShown ShowFileProperties(const QString& fileName)
{
    const QFileInfo fi(fileName);
    // isFile() follows links: a link to a file passes, while a folder or a dangling link ends
    // here.
    if (fileName.trimmed().isEmpty() || !fi.isFile())
        return FilePropertiesShown::Nothing;
    IProcessRunner& run = ProcessRunner();
    if (!run.FindProgram(QStringLiteral("dbus-send")).isEmpty()) {
        // dbus-send splits array items at commas, so a comma in the name is sent encoded.
        QString uri = QString::fromLatin1(QUrl::fromLocalFile(fi.absoluteFilePath()).toEncoded());
        uri.replace(QLatin1Char(','), QStringLiteral("%2C"));
        // With --print-reply the program waits for an answer, up to 3000 ms, so an error reply or
        // a missing service shows in its result and leads to our own dialog.
        const TProcessResult p = run.Run(
            QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=3000"),
             QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
             QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1.ShowItemProperties"),
             QStringLiteral("array:string:") + uri, QStringLiteral("string:")},
            5000);
        if (p.ok())
            return FilePropertiesShown::FileManager;
    }
    showOwnPropertiesDialog(fi.absoluteFilePath());
    return FilePropertiesShown::OwnDialog;
}
