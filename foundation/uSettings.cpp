#include "uSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <sys/stat.h>

#include "uBigIni.h"
#include "uHost.h"

namespace {
QString normalPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
}

TSettingsService::TSettingsService(const QString& fileName, int debounceMs, QObject* parent)
    : QObject(parent), m_fixedName(fileName), m_debounceMs(debounceMs)
{
    if (m_debounceMs >= 0 && QCoreApplication::instance()) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setInterval(m_debounceMs);
        connect(m_timer, &QTimer::timeout, this, [this] { save(true); });
    }
}

TSettingsService::~TSettingsService()
{
    if (m_ini && m_ini->HasChanged())
        save(true);
}

QString TSettingsService::currentFileName() const
{
    return m_fixedName.isEmpty() ? Host().MainIniFile() : m_fixedName;
}

QString TSettingsService::FileName() const
{
    return m_ini ? m_ini->FileName() : currentFileName();
}

TSettingsService::FileStamp TSettingsService::stampOf(const QString& file)
{
    FileStamp s;
    struct stat st {};
    const QByteArray native = QFile::encodeName(file);
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.dev = quint64(st.st_dev);
    s.ino = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

void TSettingsService::syncWithDisk()
{
    const QString name = currentFileName();
    if (!m_ini || m_ini->FileName() != name) {
        // First use, or the program now keeps its settings elsewhere: finish the old file.
        if (m_ini && m_ini->HasChanged())
            save(true);
        m_ini = std::make_unique<TBigIniFile>();
        m_ini->SetFileName(name);
        m_stamp = stampOf(name);
        m_failed = false;
        return;
    }
    const FileStamp now = stampOf(name);
    if (now == m_stamp)
        return;
    if (m_ini->HasChanged()) {
        // The merging save replays our changes onto the file as it stands and leaves memory
        // holding the merged result.
        save(true);
        return;
    }
    m_ini->SetFileName(name);
    m_stamp = stampOf(name);
}

TBigIniFile& TSettingsService::Store()
{
    syncWithDisk();
    // A caller that changes the store without saying so is still saved after the debounce.
    if (m_timer && !m_timer->isActive())
        m_timer->start();
    return *m_ini;
}

void TSettingsService::Changed()
{
    if (!m_ini || !m_ini->HasChanged())
        return;
    if (m_timer)
        m_timer->start();
    else
        save(true);
}

bool TSettingsService::SaveNow()
{
    if (m_timer)
        m_timer->stop();
    return save(false);
}

bool TSettingsService::save(bool reportFailure)
{
    if (!m_ini || !m_ini->HasChanged())
        return true;
    if (!m_ini->UpdateFile()) {
        m_failed = true;
        if (reportFailure && m_onSaveFailed)
            m_onSaveFailed(m_ini->LastError());
        return false;
    }
    m_failed = false;
    ++m_writes;
    m_stamp = stampOf(m_ini->FileName());
    return true;
}

bool TSettingsService::HasPendingChanges() const
{
    return m_ini && m_ini->HasChanged();
}

QString TSettingsService::LastError() const
{
    return m_ini ? m_ini->LastError() : QString();
}

namespace {
TSettingsService* g_installed = nullptr;
QPointer<TSettingsService> g_builtIn;
}

void InstallMainSettings(TSettingsService* service)
{
    g_installed = service;
}

TSettingsService& MainSettingsService()
{
    if (g_installed)
        return *g_installed;
    if (!g_builtIn) {
        // Owned by the application object, so its destruction saves what is pending.
        g_builtIn = new TSettingsService(QString(), 500, QCoreApplication::instance());
    }
    return *g_builtIn;
}

TBigIniFile& MainSettings()
{
    return MainSettingsService().Store();
}

void MainSettingsChanged()
{
    MainSettingsService().Changed();
}

TSettingsFile::TSettingsFile(const QString& path)
{
    const bool guiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    if (guiThread && !path.isEmpty() && normalPath(path) == normalPath(MainSettingsService().FileName())) {
        m_ini = &MainSettings();
        return;
    }
    m_own = std::make_unique<TBigIniFile>(path);
    m_ini = m_own.get();
}

TSettingsFile::~TSettingsFile()
{
    // Changes left in the shared store are saved as a save call would.
    if (!m_own && m_ini->HasChanged())
        MainSettingsService().Changed();
}

bool TSettingsFile::Save()
{
    if (m_own)
        return m_own->UpdateFile();
    TSettingsService& s = MainSettingsService();
    s.Changed();
    return !s.LastSaveFailed();
}

bool TSettingsFile::SaveNow()
{
    if (m_own)
        return m_own->UpdateFile();
    return MainSettingsService().SaveNow();
}

QString TSettingsFile::LastError() const
{
    return m_ini->LastError();
}
