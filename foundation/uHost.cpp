#include "uHost.h"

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

TDefaultHost& defaultHost()
{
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
    return {};
}
void IHost::SetBusy(bool) {}
bool IHost::Busy() const
{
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
    return QFileDialog::getOpenFileName(ParentWidget(), title, start, FilterToQt(filter));
}

QStringList IHost::ChooseOpenFiles(const QString& title, const QString& filter, const QString& start)
{
    return QFileDialog::getOpenFileNames(ParentWidget(), title, start, FilterToQt(filter));
}

QString IHost::ChooseSaveFile(const QString& title, const QString& filter, const QString& proposed,
                              bool confirmOverwrite)
{
    return QFileDialog::getSaveFileName(ParentWidget(), title, proposed, FilterToQt(filter), nullptr,
                                        confirmOverwrite ? QFileDialog::Options()
                                                         : QFileDialog::DontConfirmOverwrite);
}

QString IHost::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(ParentWidget(), title, start);
}

int IHost::ExecDialog(QDialog& dialog)
{
    return dialog.exec();
}

void SetHost(IHost* host)
{
    g_host = host;
}

IHost& Host()
{
    return g_host ? *g_host : defaultHost();
}
