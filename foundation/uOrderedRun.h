#pragma once
// Runs over many files (batch conversion and resizing, contact sheets) on all cores while
// everything the user sees stays in list order.
//
// Each item is prepared on a worker thread (decode, resample, encode into a staging file) and
// then committed on the calling thread strictly in list order (name checks, trash, rename, log
// lines), so a run's log and its files are exactly those of a serial run. At most
// MaxInFlight items are started ahead of the commit, which bounds the memory held by
// finished-but-uncommitted results. When a commit asks to stop, items not yet started are
// dropped, running ones finish (one item per worker at most) and every result not committed
// is handed to the discard function.
//
// The workers are threads of a pool private to the run, never the global pool: work they do
// on the global pool (the resampler) only borrows idle threads there and cannot wait on them,
// and a run started from a global pool thread cannot starve its own workers.
#include <QMutex>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct TOrderedRunOptions {
    int Threads = 0;      // workers; 0 = one per core; 1 = prepare and commit alternate on the caller
    int MaxInFlight = 0;  // items started and not committed; 0 = twice the workers
};

// The worker count the options give (at least 1).
int OrderedRunThreads(const TOrderedRunOptions& options);

// Prepares items 0..count-1 with prepare(i) on workers and passes each result to commit(i, r)
// on the calling thread in index order. commit returns false to end the run there; the
// result is then true for "stopped". discard(r) receives every prepared result that is not
// committed, the one whose commit returned false included (to remove its staging files).
template <typename R>
bool RunInOrder(int count, const TOrderedRunOptions& options, const std::function<R(int)>& prepare,
                const std::function<bool(int, R&)>& commit, const std::function<void(R&)>& discard = {})
{
    const int threads = OrderedRunThreads(options);
    if (threads <= 1) {
        for (int i = 0; i < count; ++i) {
            R r = prepare(i);
            if (!commit(i, r)) {
                if (discard)
                    discard(r);
                return true;
            }
        }
        return false;
    }
    const int window = options.MaxInFlight > 0 ? options.MaxInFlight : threads * 2;

    struct Shared {
        QMutex lock;
        QWaitCondition ready;
        std::vector<std::optional<R>> results;
        std::vector<char> done;
        bool cancelled = false;
    } shared;
    shared.results.resize(size_t(count));
    shared.done.assign(size_t(count), 0);

    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    int started = 0;
    bool stopped = false;
    for (int i = 0; i < count; ++i) {
        while (started < count && started - i < window) {
            const int item = started++;
            pool.start([&shared, &prepare, item] {
                {
                    QMutexLocker l(&shared.lock);
                    if (shared.cancelled) {
                        shared.done[size_t(item)] = 1;
                        shared.ready.wakeAll();
                        return;
                    }
                }
                R r = prepare(item);
                QMutexLocker l(&shared.lock);
                shared.results[size_t(item)].emplace(std::move(r));
                shared.done[size_t(item)] = 1;
                shared.ready.wakeAll();
            });
        }
        std::optional<R> r;
        {
            QMutexLocker l(&shared.lock);
            while (!shared.done[size_t(i)])
                shared.ready.wait(&shared.lock);
            r.swap(shared.results[size_t(i)]);
        }
        if (!commit(i, *r)) {
            stopped = true;
            if (discard)
                discard(*r);
            break;
        }
    }
    {
        QMutexLocker l(&shared.lock);
        shared.cancelled = true;
    }
    pool.clear();
    pool.waitForDone();
    for (std::optional<R>& left : shared.results)
        if (left && discard)
            discard(*left);
    return stopped;
}

// Folders where finished files wait for their turn: one hidden folder inside each target
// folder (so moving a file into place is a rename on the same file system), made on first
// use. A folder that does not exist or refuses one gets a private folder in the temporary
// location instead. All of them go, with anything left in them, when this object does.
// Safe to use from several threads.
class TStagingFolders {
public:
    // pattern: the folder name, ending in "XXXXXX" (replaced by random characters).
    explicit TStagingFolders(QString pattern = QStringLiteral(".staging-XXXXXX"));
    ~TStagingFolders();
    // The staging folder (without a trailing "/") for files bound for folder; empty when not
    // even the temporary location has room for one (reason in *error).
    QString For(const QString& folder, QString* error = nullptr);

private:
    QString m_pattern;
    QMutex m_lock;
    std::map<QString, std::shared_ptr<QTemporaryDir>> m_dirs;
};

// For runs whose items are made on the calling thread (a sheet drawn there) and only finished
// on workers (encoded, staged): Add() hands the finishing work to a private pool, TakeOldest()
// gives the results back in the order they were added. The caller keeps at most Capacity()
// items in flight by taking the oldest before adding more. Destroying it waits for the workers.
template <typename R>
class TOrderedTail {
public:
    explicit TOrderedTail(const TOrderedRunOptions& options)
    {
        const int threads = OrderedRunThreads(options);
        m_pool.setMaxThreadCount(threads);
        m_capacity = options.MaxInFlight > 0 ? options.MaxInFlight : threads * 2;
    }
    ~TOrderedTail() { m_pool.waitForDone(); }
    int Capacity() const { return m_capacity; }
    bool Full() const { return int(m_items.size()) >= m_capacity; }
    bool Empty() const { return m_items.empty(); }
    void Add(std::function<R()> work)
    {
        auto item = std::make_shared<Item>();
        m_items.push_back(item);
        m_pool.start([item, work = std::move(work)] {
            R r = work();
            QMutexLocker l(&item->lock);
            item->result.emplace(std::move(r));
            item->ready.wakeAll();
        });
    }
    R TakeOldest()
    {
        std::shared_ptr<Item> item = m_items.front();
        m_items.erase(m_items.begin());
        QMutexLocker l(&item->lock);
        while (!item->result)
            item->ready.wait(&item->lock);
        return std::move(*item->result);
    }

private:
    struct Item {
        QMutex lock;
        QWaitCondition ready;
        std::optional<R> result;
    };
    QThreadPool m_pool;
    int m_capacity = 2;
    std::vector<std::shared_ptr<Item>> m_items;
};
