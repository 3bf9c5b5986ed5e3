// The settings dialog with its quick links, the favourites editor and the update check.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QLabel>
#include <QTest>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>

#include "ChangerFixture.h"
#include "DialogDriver.h"
#include "PoolHold.h"
#include "foundation/uFileListView.h"
#include "foundation/uFileUtils.h"
#include "foundation/uListFiles.h"
#include "foundation/uUpdateCheck.h"
#include "uDLGAbout.h"
#include "uDLGFavEditor.h"
#include "uDLGSettings.h"

using namespace murl;

// Covers the changer's windows and the helpers behind them: settings, quick links, favourites,
// feedback and the update check. A modal dialog blocks its caller until it closes, so WhenModal is
// given the steps first and the action that opens the dialog is called after it; those steps must
// end in accept or reject. Questions and file pickers are answered through replaceable hooks, and
// the update check talks to a small server in the same process. What the user did is then checked
// in the stored settings, the returned lists or the dialog's fields.
TEST_F(ChangerTest, SettingsDialogShowsAndStoresTheSettings)
{
    preset({{"Type", QStringLiteral("4")}, {"RandomSection", QStringLiteral("1")}});
    auto& m = start();
    WhenModal<TfrmDLGSettings>([](TfrmDLGSettings* d) {
        // The box shows minutes while the setting is in milliseconds: 300000 appears as 5, and the
        // 7 entered below is stored as 420000.
        EXPECT_EQ(d->seInterval->value(), 5);
        EXPECT_EQ(d->cboContentType->currentIndex(), 0);  // a single file shows as an image list
        // A fixed section has no meaning while sections are drawn at random, so its panel opens
        // only when the box is cleared.
        EXPECT_FALSE(d->pnlSection->isEnabled());
        d->chkRandomSection->setChecked(false);
        EXPECT_TRUE(d->pnlSection->isEnabled());
        d->seInterval->setValue(7);
        d->accept();
    });
    m.actSettingsExecute();
    const recChangerSettings s = LoadChangerSettings(config());
    EXPECT_EQ(s.Interval, 420000);
    // Type 4 was shown as entry 0, and accepting the dialog stores what was shown.
    EXPECT_EQ(s.Type, 0);
    // The new interval reaches the live timer as well as the file.
    EXPECT_EQ(m.tmrChange->interval(), 420000);
}

// Accepting the dialog triggers a change only if the source is different. The three rounds choose
// a new source, accept without edits, and cancel after an edit.
TEST_F(ChangerTest, SettingsDialogRunsANewSourceOnceAndReadsCollectionSections)
{
    image(QStringLiteral("a.jpg"));
    const QString coll = pics + QStringLiteral("/c.pzCollection");
    TestUtil::writeFile(coll, "[Sections]\r\nCount=2\r\n1={K1}\r\n2={K2}\r\n\r\n[{K1}]\r\nName=Beach\r\n\r\n[{K2}]\r\nName=Hills\r\n\r\n");
    auto& m = start();
    auto chooseFolder = [&](TfrmDLGSettings* d) {
        d->feCollection->setText(coll);  // typing a collection fills the sections at once
        EXPECT_EQ(d->cboSection->count(), 2);
        EXPECT_EQ(d->cboSection->itemText(1), QStringLiteral("Hills"));
        // The keys run parallel to the names in the box, so the index chosen in one finds the
        // section in the other.
        EXPECT_EQ(d->lbGUID, (QStringList{QStringLiteral("{K1}"), QStringLiteral("{K2}")}));
        d->cboContentType->setCurrentIndex(ContentType::Folder);
        d->deDirectory->setText(pics + QLatin1Char('/'));
        d->accept();
    };
    WhenModal<TfrmDLGSettings>(chooseFolder);
    m.actSettingsExecute();
    EXPECT_EQ(applied().size(), 1);
    EXPECT_EQ(m.Type, ContentType::Folder);
    WhenModal<TfrmDLGSettings>([](TfrmDLGSettings* d) { d->accept(); });
    m.actSettingsExecute();
    // Still one command: accepting unchanged settings must not move the wallpaper on.
    EXPECT_EQ(applied().size(), 1);
    WhenModal<TfrmDLGSettings>([](TfrmDLGSettings* d) {
        d->deDirectory->setText(QStringLiteral("/elsewhere/"));
        d->reject();
    });
    m.actSettingsExecute();
    // The cancelled edit has not reached the file.
    EXPECT_EQ(LoadChangerSettings(config()).Directory, pics + QLatin1Char('/'));
}

// The menus are put together from the configuration files and category lists of two programs, and
// each menu takes only the paths with its own extension. A mixed history therefore feeds several
// menus.
TEST(QuickLinks, MenusCollectListsOfBothProgramsByExtension)
{
    const QString app = TestUtil::freshDir(QStringLiteral("appdata"));
    const QString shared = app + QStringLiteral("/Tamrindo/");
    const QString arvo = app + QStringLiteral("/Arvo/");
    TestUtil::writeFile(shared + QStringLiteral("Tamrindo.cfg"),
                        "[History]\r\nCount=3\r\n1=/p/a.ivList\r\n2=/p/b.pzCollection\r\n3=/p/c.IVLIST\r\n\r\n"
                        "[MRU]\r\nCount=2\r\n1=/p/w.mxFile\r\n2=/p/x.jpg\r\n\r\n"
                        "[Recent]\r\nCount=2\r\n1=/p/W.mxFile\r\n2=/p/v.mxfile\r\n\r\n");
    // Four names for four situations: a file in the older format, one in the newer, no file at
    // all, and a name that points out of the folder. Only the first two become links.
    TestUtil::writeFile(shared + QStringLiteral("Categories.lst"), "Old\r\nNew\r\nGone\r\n../Escape\r\n");
    TestUtil::writeFile(shared + QStringLiteral("Categories/Old.lst"), "");
    TestUtil::writeFile(shared + QStringLiteral("Categories/New.ivList"), "");
    TestUtil::writeFile(arvo + QStringLiteral("Categories.lst"), "Cats\r\n");
    TestUtil::writeFile(arvo + QStringLiteral("arvoPelar.cfg"), "[CollectionMRU]\r\nCount=1\r\n1=/q/z.pzCollection\r\n\r\n");
    const QString fav = shared + QStringLiteral("Fav.ivList");
    TestUtil::writeFile(fav, "");
    const TQuickLinkFolders f = QuickLinkFoldersFor(shared, fav);
    // The other program's folder is worked out from the shared one, as its neighbour under the
    // same parent.
    EXPECT_EQ(f.Arvo, arvo);

    const auto lists = ImageListMenuGroups(f);
    ASSERT_EQ(lists.size(), 10);
    ASSERT_EQ(lists[0].Items.size(), 1);  // listed whether its file exists or not
    EXPECT_EQ(lists[0].Items[0].Path, arvo + QStringLiteral("Categories/Cats.ivList"));
    ASSERT_EQ(lists[1].Items.size(), 2);
    EXPECT_EQ(lists[1].Items[0].Path, shared + QStringLiteral("Categories/Old.lst"));
    EXPECT_EQ(lists[1].Items[1].Path, shared + QStringLiteral("Categories/New.ivList"));
    // Of the three history entries the collection is left out, and IVLIST in capitals still counts
    // as an image list.
    ASSERT_EQ(lists[5].Items.size(), 2);  // Vistrel history: image lists only
    EXPECT_EQ(lists[5].Items[1].Path, QStringLiteral("/p/c.IVLIST"));
    EXPECT_TRUE(lists[9].Single);
    EXPECT_EQ(lists[9].Items[0].Path, fav);

    const auto colls = CollectionMenuGroups(f);
    EXPECT_EQ(colls[1].Items.size(), 1);
    EXPECT_EQ(colls[3].Items.size(), 1);
    QStringList walls;
    for (const TQuickLink& l : WallpaperListMenuLinks(f))
        walls << l.Path;
    // Both links come from the Recent section; /p/w.mxFile, which stands under MRU, is not among
    // them.
    EXPECT_EQ(walls, (QStringList{QStringLiteral("/p/W.mxFile"), QStringLiteral("/p/v.mxfile")}));
}

TEST_F(ChangerTest, FavouriteEditorRowsExportAndCheck)
{
    auto& m = start();
    const QString a = image(QStringLiteral("a.jpg"));
    const QString b = image(QStringLiteral("b.png"));
    const QString text = TestUtil::writeFile(pics + QStringLiteral("/n.txt"), "x");
    // Four lines of which one survives: a twice, a text file and a missing picture.
    TestUtil::writeFile(m.FavFile, (a + "\r\n" + a + "\r\n" + text + "\r\n" + pics + "/gone.jpg\r\n").toUtf8());
    QStringList favList;
    // The editor gets the address of the caller's list, which must outlive it and is filled when
    // the rows are saved.
    TfrmDLGFavorites dlg(m.Services(), m.FavFile, &favList);
    // Every I/O thread held: the rows and sizes show at once, the picture's properties only
    // once a worker has read them.
    TPoolHold hold(IOPool());
    // Unless the threads are really held, a fast worker could fill the columns early and the
    // empty-cell check would fail by chance.
    ASSERT_TRUE(hold.Held());
    dlg.LoadList();
    EXPECT_EQ(dlg.RowPaths(), QStringList{a});
    EXPECT_EQ(dlg.lvListView->Cell(0, 0), a);
    EXPECT_FALSE(dlg.lvListView->Cell(0, 1).isEmpty());
    EXPECT_EQ(dlg.lvListView->Cell(0, 2), QString()) << "the properties were read on the GUI thread";
    EXPECT_TRUE(dlg.AddFavouriteRow(b));
    // A path already in the rows is refused, and the result tells the caller so.
    EXPECT_FALSE(dlg.AddFavouriteRow(b));
    hold.Release();
    ASSERT_TRUE(dlg.lvListView->WaitForProperties(10000));
    // The width of the 8 by 6 test picture, which can be known only after the file has been read.
    EXPECT_EQ(dlg.lvListView->Cell(0, 2), QStringLiteral("8"));
    EXPECT_EQ(dlg.lvListView->Cell(0, 4), FileMD5(a));

    // Export merges into an existing list, appending only new paths.
    const QString other = image(QStringLiteral("other.jpg"));
    const QString out = pics + QStringLiteral("/out.ivList");
    // The target already holds b, so of the rows a and b only a is appended, and the order of the
    // old entries stays.
    ASSERT_TRUE(SaveListFile(out, {other, b}).Ok());
    dlg.Ask = [](const QString&) { return 6; };
    dlg.ExportTo(out);
    QStringList exported;
    ASSERT_TRUE(LoadListFile(out, exported).Ok());
    EXPECT_EQ(exported, (QStringList{other, b, a}));

    // Check selects exactly the rows whose file is missing; a No keeps the rows.
    QFile::remove(b);
    // The return value is the number of rows selected, which the delete action then works on.
    EXPECT_EQ(dlg.actContentCheckExecute(), 1);
    dlg.Ask = [](const QString&) { return 7; };
    dlg.actContentDeleteExecute();
    EXPECT_EQ(dlg.RowPaths().size(), 2);
    dlg.Ask = [](const QString&) { return 6; };
    dlg.actContentDeleteExecute();
    EXPECT_EQ(dlg.RowPaths(), QStringList{a});
    dlg.SaveList();
    // Saving also passes the rows back to the caller's list.
    EXPECT_EQ(favList, QStringList{a});
}

// The pickers are replaced by a queue of prepared answers and a log of calls, so no real file
// window opens.
TEST_F(ChangerTest, FavouriteEditorPickersGoThroughTheProgramsHost)
{
    auto& m = start();
    const QString a = image(QStringLiteral("a.jpg"));
    const QString b = image(QStringLiteral("b.png"));
    const QString folder = pics + QStringLiteral("/more");
    QDir().mkpath(folder);
    const QString c = image(QStringLiteral("c.png"), folder);
    QStringList rows;
    WhenModal<TfrmDLGFavorites>([&](TfrmDLGFavorites* d) {
        // The answer queue is still empty here, which counts as the user cancelling.
        d->actContentAddExecute();  // cancelled: no rows
        rows << QString::number(d->RowPaths().size());
        pickers.Answers << QStringList{a, b};
        d->actContentAddExecute();
        pickers.Answers << QStringList{folder};
        d->actContentAddDirExecute();
        rows << d->RowPaths();
        d->accept();
    });
    m.actFavManExecute();
    EXPECT_EQ(pickers.Calls, (QStringList{"open many: Add Existing Files", "open many: Add Existing Files",
                                          "folder: Add from Directory..."}));
    EXPECT_EQ(rows, (QStringList{"0", a, b, c}));
    // Accepting hands the rows to the changer's own list, including the picture found through the
    // folder.
    EXPECT_EQ(m.FavList, (QStringList{a, b, c}));
}

// ---- Update check --------------------------------------------------------------------------

TEST(UpdateCheck, VersionsCompareNumberByNumber)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;  // 2: not comparable
    };
    // Parts compare as numbers, so 10 beats 9 and 01 equals 1, and missing parts count as zero.
    // More than four parts, an empty part or a letter gives no result instead of a guess.
    for (const Case c : {Case{"1.0.0.0", "1.0.0.0", 0}, Case{"1.0.0.10", "1.0.0.9", 1}, Case{"1.0", "1.0.0.0", 0},
                         Case{"01.0.0.0", "1.0.0.0", 0}, Case{"0.9.9.9", "1.0.0.0", -1}, Case{"2", "1.9.9.9", 1},
                         Case{"1.0.0.0.1", "1.0.0.0", 2}, Case{"1.a", "1.0", 2}, Case{"", "1.0", 2}, Case{"1..0", "1.0", 2}}) {
        const auto r = CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // In the other branch, 99 stands in for a missing result: it matches no expected value, so
        // the check fails cleanly.
        if (c.expected == 2)
            EXPECT_FALSE(r.has_value()) << c.a;
        else
            EXPECT_EQ(r.value_or(99), c.expected) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(UpdateFileAddress(QStringLiteral("https://x.org/up/"), QStringLiteral("Murl")),
              QStringLiteral("https://x.org/up/files/Murl.velmoraUDF"));
    for (const char* bad : {"", "file:///etc", "javascript:alert(1)", "ftp://x.org", "https://"})
        EXPECT_FALSE(IsWebAddress(QString::fromLatin1(bad))) << bad;
}

TEST(Feedback, MailAddressKeepsTheFixedSubjectAndEncodesWhatTheUserTyped)
{
    const QString empty = FeedbackAddress(QString(), QString());
    EXPECT_TRUE(empty.startsWith(QStringLiteral("mailto:"))) << qPrintable(empty);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("?subject=Murafin%20Feedback_&body="))) << qPrintable(empty);
    // Typed text cannot add fields or recipients of its own.
    const QString typed = FeedbackAddress(QStringLiteral("a b&cc=x@y"), QStringLiteral("line?\n&to=z"));
    // The characters that would start a new field are encoded: & becomes %26, = becomes %3D, and
    // the line break %0A. So cc and to stay plain text inside subject and body.
    EXPECT_TRUE(typed.endsWith(QStringLiteral("Feedback_a%20b%26cc%3Dx%40y&body=line%3F%0A%26to%3Dz"))) << qPrintable(typed);
}

namespace {
// Answers every request with one fixed HTTP response.
class OneAnswerServer : public QTcpServer {
public:
    explicit OneAnswerServer(QByteArray answer) : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may announce several waiting connections, so all of them are taken.
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The request is read and dropped, since the answer does not depend on it;
                    // closing afterwards matches the Connection: close header.
                    s->readAll();
                    s->write(m_answer);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one, and base reports it. Tests running
        // side by side do not collide.
        listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    QByteArray m_answer;
};

// The length is taken from the body itself, so the header stays right whatever text a test passes
// in.
QByteArray httpAnswer(const char* status, const QByteArray& body)
{
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void runCheck(TfrmDLGAbout& dlg)
{
    dlg.show();  // the first showing starts the check
    // At most 200 waits of 25 milliseconds, about five seconds. Each wait runs the event loop,
    // which the server needs too, as it lives in the same thread.
    for (int i = 0; i < 200 && dlg.UpdateRunning(); ++i)
        QTest::qWait(25);
    EXPECT_FALSE(dlg.UpdateRunning());
}
}  // namespace

TEST_F(ChangerTest, AboutDialogUpdateCheckShowsNewerVersionsAndKeepsFieldsOnFailure)
{
    auto& m = start();
    OneAnswerServer newer(httpAnswer("200 OK",
        "[Header]\r\nVersion=99.0.0.1\r\nAppURL=https://example.org/murl\r\n\r\n[ReleaseNotes]\r\nCount=1\r\n1=Faster\r\n"));
    // The dialog gets its address from the configuration file, so the key is written before the
    // dialog is made.
    preset({{"UpdateURL", newer.base()}});
    {
        TfrmDLGAbout dlg(m.ConfigFile);
        runCheck(dlg);
        EXPECT_EQ(dlg.txtInternetVersion->text(), QStringLiteral("99.0.0.1"));
        EXPECT_TRUE(dlg.btnDownload->isEnabled());
        EXPECT_FALSE(dlg.btnDirectDownload->isEnabled());  // no URL in the file
        EXPECT_EQ(dlg.memReleaseNotes->toPlainText(), QStringLiteral("Faster"));
    }
    OneAnswerServer same(httpAnswer("200 OK", "[Header]\r\nVersion=" VISTREL_VERSION_TEXT "\r\nURL=https://example.org/d.zip\r\n"));
    preset({{"UpdateURL", same.base()}});
    {
        TfrmDLGAbout dlg(m.ConfigFile);
        runCheck(dlg);
        // The two buttons depend on different things: the first on a newer version, the second on
        // a direct address in the answer.
        EXPECT_FALSE(dlg.btnDownload->isEnabled());
        EXPECT_TRUE(dlg.btnDirectDownload->isEnabled());
    }
    OneAnswerServer missing(httpAnswer("404 Not Found", "nothing"));
    preset({{"UpdateURL", missing.base()}});
    {
        TfrmDLGAbout dlg(m.ConfigFile);
        runCheck(dlg);
        // After an error the field keeps its earlier text, and the failure is reported in the
        // status label instead.
        EXPECT_EQ(dlg.txtInternetVersion->text(), QStringLiteral("1.0.0.0"));  // not taken as version 0
        EXPECT_FALSE(dlg.btnDownload->isEnabled());
        EXPECT_FALSE(dlg.lblUpdateStatus->text().isEmpty());
    }
}
