#pragma once
// Folder and time texts of the batch runs, the set of names a run must not write over, and
// the staging of finished pictures beside their targets.
#include <QSet>
#include <QString>
#include <QStringList>

#include "foundation/uAtomicWrite.h"
#include "foundation/uOrderedRun.h"

#include <atomic>
#include <functional>

class QImage;

// The folder with a trailing "/"; empty stays empty.
QString BatchDirWithSlash(const QString& dir);
// The local date and time as the batch logs show it.
QString BatchNowText();
// An absolute, cleaned path: the key under which runs compare output names.
QString BatchPathKey(const QString& path);

// The files a run must never write over: its listed sources and what it has written itself.
class TBatchClaimedNames {
public:
    explicit TBatchClaimedNames(const QStringList& sources);
    // True when target is a listed source or a file written earlier in the run.
    bool IsClaimed(const QString& target) const;
    // A free name in target's folder that is neither on disk nor claimed.
    QString FreeName(const QString& target) const;
    void Claim(const QString& written);

private:
    QSet<QString> m_keys;
    QStringList m_sources;
};

// A picture written completely into the staging folder of its target folder, ready to be moved
// into place.
struct TStagedImage {
    QString Path;       // the file written (the writer may change the extension); empty on failure
    QString Requested;  // the name asked for
    QString Error;      // why it failed
    WriteStatus Status = WriteStatus::Ok;
    bool NoFolder = false;  // no staging folder could be made (Error says why)
    bool ok() const { return !Path.isEmpty(); }
};

// Writes image as name (a file name, or "sub/name" for a folder of its own) into the staging
// folder for folder.
TStagedImage StageImage(TStagingFolders& staging, const QString& folder, const QString& name, const QImage& image);

// The ordered run the batch runs share: each item is prepared on a worker (unless a stop came
// first) and committed in list order; before each commit its index goes to progress, and a
// stop request ends the run there. discard(p) receives every prepared item not committed, to
// remove its staged files. True when the run was stopped.
template <typename P>
bool RunBatchInOrder(int count, const TOrderedRunOptions& options, const std::atomic_bool& stop,
                     const std::function<void(int)>& progress, const std::function<P(int)>& prepare,
                     const std::function<bool(int, P&)>& commit, const std::function<void(P&)>& discard)
{
    struct Item {
        bool ran = false;  // false: stopped before this item was read
        P prepared;
    };
    return RunInOrder<Item>(
        count, options,
        [&](int i) {
            Item item;
            if (!stop.load()) {
                item.ran = true;
                item.prepared = prepare(i);
            }
            return item;
        },
        [&](int i, Item& item) {
            if (progress)
                progress(i);
            return !stop.load() && item.ran && commit(i, item.prepared);
        },
        [&](Item& item) {
            if (item.ran && discard)
                discard(item.prepared);
        });
}
