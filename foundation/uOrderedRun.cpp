#include "uOrderedRun.h"

#include "uFileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

int OrderedRunThreads(const TOrderedRunOptions& options)
{
    const int n = options.Threads > 0 ? options.Threads : QThread::idealThreadCount();
    return n < 1 ? 1 : n;
}

TStagingFolders::TStagingFolders(QString pattern) : m_pattern(std::move(pattern)) {}

TStagingFolders::~TStagingFolders() = default;

QString TStagingFolders::For(const QString& folder, QString* error)
{
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QMutexLocker l(&m_lock);
    auto it = m_dirs.find(key);
    if (it == m_dirs.end()) {
        auto dir = std::make_shared<QTemporaryDir>(key + QLatin1Char('/') + m_pattern);
        if (QFileInfo(key).isDir() && dir->isValid()) {
            it = m_dirs.emplace(key, dir).first;
        } else {
            // One fallback folder serves every target folder that cannot hold its own (yet: a
            // folder made later in the run gets its own on a later call).
            const QString fallbackKey = QStringLiteral("\n");
            it = m_dirs.find(fallbackKey);
            if (it == m_dirs.end())
                it = m_dirs.emplace(fallbackKey, std::make_shared<QTemporaryDir>(QDir(GetTempFolder()).filePath(m_pattern)))
                         .first;
        }
    }
    if (!it->second->isValid()) {
        if (error)
            *error = it->second->errorString();
        return QString();
    }
    return it->second->path();
}
