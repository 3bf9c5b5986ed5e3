// The file-list model without a view: chosen columns filled by the background reads, results
// landing on the row they were read for (or dropped when the row or list is gone), and the
// end of the worker pool while a read is under way.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>

#include <thread>

#include "PoolHold.h"
#include "TestUtil.h"
#include "foundation/uFileListModel.h"
#include "foundation/uWaitUntil.h"
#include "foundation/uWorkPools.h"

using namespace TestUtil;

namespace {
const QString kMd5Abc = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
const QString kMd5Xyz = QStringLiteral("d16fb36f0911f878998c136191af705e");

QString cell(const TFileListModel& m, int row, int column) { return m.index(row, column).data().toString(); }

QList<TFileListColumn> pathSizeMd5()
{
    return {{FileField::FullPath, QStringLiteral("Filename"), {}},
            {FileField::Size, QStringLiteral("Size (Bytes)"), Qt::AlignCenter, Qt::AlignCenter},
            {FileField::MD5, QStringLiteral("MD5"), {}}};
}

// Holds the reads of one file half-way until the test lets them go on.
struct Gate {
    explicit Gate(QString path) : held(std::move(path)) {}
    QString held;
    QSemaphore entered, go;
    void install(TFileListModel& m)
    {
        m.SetPropertyReader([this](const QString& path, unsigned parts, bool image, FImageProperty& prop) {
            if (path == held) {
                entered.release();
                go.acquire();
            }
            TFileListModel::ReadProperties(path, parts, image, prop);
        });
    }
    bool waitEntered() { return entered.tryAcquire(1, 10000); }
};
}

TEST(FileListModel, ChosenColumnsFillFromTheWorkersNotTheCaller)
{
    TWorkPool pool(2);
    const QString dir = freshDir();
    const QString a = writeFile(dir + QStringLiteral("/a.bin"), "abc");
    const QString b = writeFile(dir + QStringLiteral("/b.dat"), "xyz");
    TFileListModel m(nullptr, &pool);
    m.SetColumns(pathSizeMd5());
    m.SetReadAll(true);
    m.SetKeepMissing(true);
    ASSERT_EQ(m.columnCount(), 3);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size (Bytes)"));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);

    TPoolHold hold(pool);
    ASSERT_TRUE(hold.Held());
    m.AppendEntries({a, dir + QStringLiteral("/gone.bin")});
    m.AppendEntries({b});
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(cell(m, 0, 0), a);
    EXPECT_FALSE(cell(m, 0, 1).isEmpty()) << "a cheap column waits for the workers";
    EXPECT_TRUE(cell(m, 1, 1).isEmpty()) << "a missing file has no size";
    EXPECT_TRUE(m.IsMissingRow(1));
    EXPECT_TRUE(cell(m, 0, 2).isEmpty()) << "the digest was taken on the caller's thread";
    EXPECT_TRUE(m.IsWorking());

    hold.Release();
    m.WaitForIdle();
    EXPECT_FALSE(m.IsWorking());
    EXPECT_EQ(cell(m, 0, 2), kMd5Abc);
    EXPECT_EQ(cell(m, 2, 2), kMd5Xyz);
    EXPECT_TRUE(cell(m, 1, 2).isEmpty());
}

// Rows move and lists are replaced while a read is under way: its result lands on the row it
// was read for, wherever that row is now, and nowhere once that row is gone.
TEST(FileListModel, LateResultsFollowTheirRowAndAreDroppedForAReplacedOne)
{
    TWorkPool pool(1);
    const QString dir = freshDir();
    const QString held = writeFile(dir + QStringLiteral("/held.bin"), "abc");
    const QString b = writeFile(dir + QStringLiteral("/b.bin"), "xyz");
    TFileListModel m(nullptr, &pool);
    m.SetColumns(pathSizeMd5());
    m.SetReadAll(true);
    Gate gate(held);
    gate.install(m);

    m.AppendEntries({held, b});
    ASSERT_TRUE(gate.waitEntered());
    ASSERT_TRUE(m.MoveRow(0, 1));
    ASSERT_EQ(m.PathAt(1), held);
    gate.go.release();
    m.WaitForIdle();
    EXPECT_EQ(cell(m, 1, 2), kMd5Abc);
    EXPECT_EQ(cell(m, 0, 2), kMd5Xyz);

    // The held row is replaced by another file at the same place while it is read.
    m.Clear();
    m.AppendEntries({held});
    ASSERT_TRUE(gate.waitEntered());
    m.SetEntries(QStringList{b});
    gate.go.release();
    m.WaitForIdle();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(cell(m, 0, 2), kMd5Xyz);

    // A removed row's result finds no row; the others still get theirs.
    m.SetEntries(QStringList{held, b});
    ASSERT_TRUE(gate.waitEntered());
    m.RemoveRows({0});
    gate.go.release();
    m.WaitForIdle();
    ASSERT_EQ(m.rowCount(), 1);
    EXPECT_EQ(cell(m, 0, 2), kMd5Xyz);
}

// The pool ends while a read is under way: the shutdown waits only for that read, the reads
// still queued are dropped, the model stops working and asks for nothing more; the model may
// go before the read it started comes back.
TEST(FileListModel, PoolShutdownWhileReadingDropsTheRest)
{
    TWorkPool pool(1);
    const QString dir = freshDir();
    const QString held = writeFile(dir + QStringLiteral("/held.bin"), "abc");
    QStringList files{held};
    for (int i = 0; i < 20; ++i)
        files << writeFile(dir + QStringLiteral("/f%1.bin").arg(i), QByteArray::number(i));
    auto m = std::make_unique<TFileListModel>(nullptr, &pool);
    m->SetColumns(pathSizeMd5());
    m->SetReadAll(true);
    Gate gate(held);
    gate.install(*m);
    m->SetEntries(files);
    ASSERT_TRUE(m->IsWorking());
    ASSERT_TRUE(gate.waitEntered());

    std::thread feeder([&] {
        QThread::msleep(50);
        gate.go.release();
    });
    pool.Shutdown();
    feeder.join();
    EXPECT_TRUE(WaitUntil([&] { return !m->IsWorking(); }, 5000)) << "dropped reads still count as work";
    int read = 0;
    for (int r = 1; r < m->rowCount(); ++r)
        read += !cell(*m, r, 2).isEmpty();
    EXPECT_EQ(read, 0) << "queued reads ran after the shutdown";
    m->Stop();
    m->FillAll();
    EXPECT_FALSE(m->IsWorking()) << "a shut pool was asked for work";

    // A model destroyed while its read is held: the read's result finds nobody.
    TWorkPool pool2(1);
    auto m2 = std::make_unique<TFileListModel>(nullptr, &pool2);
    m2->SetColumns(pathSizeMd5());
    m2->SetReadAll(true);
    Gate gate2(held);
    gate2.install(*m2);
    m2->SetEntries(QStringList{held});
    ASSERT_TRUE(gate2.waitEntered());
    m2.reset();
    gate2.go.release();
    pool2.WaitForDone();
    WaitUntil([] { return false; }, 20);
}
