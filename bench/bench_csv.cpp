// The table viewer on a 100,000-row CSV file: parsing alone, and the whole load as the user
// sees it (read on a worker, grid filled in one step and painted). While the worker reads, the
// GUI thread keeps serving its event loop; the longest gap between two timer ticks there is
// reported as "max_gui_gap_ms".
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchMain.h"
#include "foundation/uCSVTable.h"
#include "foundation/uDLGCSVViewer.h"
#include "foundation/uHost.h"

namespace {
const QString& csvFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("big.csv"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk;
        for (int i = 0; i < 100000; ++i) {
            chunk += QByteArray::number(i) + ",\"Name, " + QByteArray::number(i % 977)
                + "\",/home/user/Pictures/folder/image_" + QByteArray::number(i) + ".jpg,1920,1080,"
                + QByteArray::number(i * 37 % 100000) + ",d41d8cd98f00b204e9800998ecf8427e\r\n";
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        return p;
    }();
    return path;
}

void BM_ParseCSV100k(benchmark::State& state)
{
    const QString path = csvFile();
    for (auto _ : state) {
        CSVLoadResult r = LoadCSVFile(path);
        benchmark::DoNotOptimize(r.Table.Rows.data());
        if (r.Table.RowCount() != 100000)
            state.SkipWithError("wrong row count");
    }
}
BENCHMARK(BM_ParseCSV100k)->Unit(benchmark::kMillisecond);

void BM_ViewerLoadAndShow100k(benchmark::State& state)
{
    const QString path = csvFile();
    TDefaultHost host;
    double worstGap = 0;
    for (auto _ : state) {
        TfrmDLGCSVViewer dlg(host);
        dlg.show();
        QEventLoop loop;
        QElapsedTimer gap;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            worstGap = std::max(worstGap, double(gap.restart()));
        });
        QObject::connect(&dlg, &TfrmDLGCSVViewer::loadFinished, &loop, &QEventLoop::quit);
        gap.start();
        tick.start();
        dlg.LoadFromFile(path);
        loop.exec();
        tick.stop();
        dlg.wsSheet->repaint();
        if (dlg.Model()->Table().RowCount() != 100000)
            state.SkipWithError("wrong row count");
    }
    state.counters["max_gui_gap_ms"] = worstGap;
}
BENCHMARK(BM_ViewerLoadAndShow100k)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) { return BenchMain::runWidgets(argc, argv); }
