/*
 * Supplies the fallback behaviour behind the host interface and keeps the one pointer that selects
 * the current host. Callers go through Host(), which yields the installed object or a built-in
 * default. Services a host leaves alone land in the base methods here: progress, busy and
 * recent-list calls do nothing, while prompts open dialogs. Those dialogs call back into the
 * virtual ParentWidget() and ApplicationTitle(), so overriding these two already changes where the
 * plain message boxes open and what they are called.
 */
#include "uHost.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>

#include "uAsk.h"
#include "uDialogUtil.h"
#include "uWarning.h"

namespace {
IHost* g_host = nullptr;

// Pickers open over the window the user works in (a modal tool dialog, a tool window) rather
// than behind it over the main window.
QWidget* pickerParent(const IHost& host)
{
    // The modal widget is tried first because it blocks input to the other windows, so a picker
    // must sit above it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Null while no window of this program has the focus; the host's own window then serves.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return host.ParentWidget();
}

TDefaultHost& defaultHost()
{
    // Built on the first call, so it does not depend on the initialisation order of other globals.
    static TDefaultHost host;
    return host;
}
}

QString TDefaultHost::ApplicationTitle() const
{
    return QStringLiteral("Vistrel");
}

QString TDefaultHost::DataFolder() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tamrindo/");
}

QString TDefaultHost::MainIniFile() const
{
    // DataFolder() is virtual: a subclass that overrides it moves this file and the wallpaper
    // folder too.
    return DataFolder() + QStringLiteral("Tamrindo.cfg");
}

QString TDefaultHost::WallpaperDir() const
{
    return DataFolder() + QStringLiteral("Wallpapers/");
}

void TDefaultHost::OpenPath(const QString& path)
{
    // Without a main window there is nowhere to open a document.
    std::fprintf(stderr, "No main window to open %s\n", qPrintable(path));
}

void TDefaultHost::ShowStatus(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void IHost::ProgressBegin(int) {}
void IHost::ProgressStep(int) {}
void IHost::ProgressEnd() {}
int IHost::ProgressValue() const
{
    return 0;
}
QMetaObject::Connection IHost::OnStopRequested(QObject*, std::function<void()>)
{
    // A default-constructed connection tests false, which tells the caller that the slot will not
    // be called.
    return {};
}
void IHost::SetBusy(bool) {}
bool IHost::Busy() const
{
    // Does not follow SetBusy: a host that overrides one must override both.
    return false;
}
void IHost::AddToMRU(const QString&, const QString&, int) {}
void IHost::AddRecentCategory(const QString&) {}

TAnswer IHost::Ask(const QString& question)
{
    return AskQuestion(question);
}

void IHost::Warn(const QString& text)
{
    QMessageBox::warning(ParentWidget(), ApplicationTitle(), text);
}

void IHost::Inform(const QString& text)
{
    QMessageBox::information(ParentWidget(), ApplicationTitle(), text);
}

void IHost::WarnTitled(const QString& title, const QString& text)
{
    ShowWarning(title, text);
}

void IHost::InformTitled(const QString& title, const QString& text)
{
    ShowInformation(title, text);
}

QString IHost::ChooseOpenFile(const QString& title, const QString& filter, const QString& start)
{
    return QFileDialog::getOpenFileName(pickerParent(*this), title, start, FilterToQt(filter));
}

QStringList IHost::ChooseOpenFiles(const QString& title, const QString& filter, const QString& start)
{
    return QFileDialog::getOpenFileNames(pickerParent(*this), title, start, FilterToQt(filter));
}

QString IHost::ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed,
                              bool confirmOverwrite, const QString& defaultSuffix)
{
    const QFileDialog::Options options = confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    if (defaultSuffix.isEmpty())
        return QFileDialog::getSaveFileName(pickerParent(*this), title, proposed, FilterToQt(filter), nullptr, options);
    // The static picker has no default suffix; a dialog of its own does, and its overwrite
    // question then names the file with the suffix added.
    QFileDialog dlg(pickerParent(*this), title, proposed, FilterToQt(filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOptions(options);
    // Both spellings are accepted: ".png" is cut to "png", and "png" passes unchanged.
    dlg.setDefaultSuffix(defaultSuffix.startsWith(QLatin1Char('.')) ? defaultSuffix.mid(1) : defaultSuffix);
    // The empty-list test guards first(), which needs at least one entry.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

QString IHost::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(pickerParent(*this), title, start);
}

int IHost::ExecDialog(QDialog& dialog)
{
    return dialog.exec();
}

void SetHost(IHost* host)
{
    // Only the pointer changes: the previous host is not deleted, and references taken earlier
    // from Host() still point to it.
    g_host = host;
}

IHost& Host()
{
    return g_host ? *g_host : defaultHost();
}
