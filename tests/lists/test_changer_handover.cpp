/*
 * Choosing a collection for the changer writes to two INI files, the hand-over file and the
 * changer's own section of the main INI file, and these tests check both. The fixture prepares a
 * request with paths in a fresh directory, and its helper arranges the answer to the modal dialog
 * before it starts the command. Results are read back through the changer's own settings reader
 * and through TBigIniFile. Around that, the tests check that unrelated keys survive, that Cancel
 * writes nothing, and that the command warns instead of writing when there is no trace of the
 * changer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "DialogDriver.h"
#include "TestUtil.h"
#include "changer/uChangerSettings.h"
#include "foundation/uBigIni.h"
#include "foundation/uChangerHandover.h"
#include "foundation/uDLGSetMXCollection.h"
#include "foundation/uDLGSetMXCollection.h"
#include "foundation/uWarning.h"
#include "TestServices.h"

using TestUtil::freshDir;
using TestUtil::readFile;
using TestUtil::writeFile;

namespace {
class ChangerHandoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shared = freshDir("Tamrindo");
        req.CollectionFile = "/pics/Trips.pzCollection";
        // Names and keys belong together by position: Beach goes with {A} and Hills with {B}.
        req.SectionNames = {"Beach", "Hills"};
        req.SectionKeys = {"{A}", "{B}"};
        // Only the paths are set here. Neither file is written, so each test decides which traces
        // of the changer exist.
        req.HandoverFile = shared + "/Vistrel.cfg";
        req.MainIniFile = shared + "/Tamrindo.cfg";
    }
    // Runs the command, answering its dialog with the action (null: Cancel).
    QString run(std::function<void(TfrmDLGSetMXCollection*)> fill)
    {
        // Must be arranged before the command is called, because the call does not return until
        // its dialog has been answered.
        WhenModal<TfrmDLGSetMXCollection>([fill](TfrmDLGSetMXCollection* dlg) {
            if (!fill) {
                dlg->reject();
                return;
            }
            fill(dlg);
            dlg->accept();
        });
        // Gives back the command's status text, which is empty after Cancel.
        return SetMurafinCollection(SharedTestServices(), req);
    }
    QString shared;
    TSetMXCollectionRequest req;
};
}

// The changer keeps its content settings in its own section of the main INI file: the
// collection named here is what its settings reader sees on its next load.
TEST_F(ChangerHandoverTest, ChangerReadsTheCollectionAndOtherKeysStay)
{
    // Interval and file name are unrelated to the collection, so they show whether the command
    // keeps the changer's other settings.
    murl::recChangerSettings before;
    before.Interval = 12345;
    before.Filename = "/pics/list.ivList";
    ASSERT_TRUE(murl::SaveChangerSettings(req.MainIniFile, before));
    // Starts with Type 0, which has to become 1, plus a foreign key and a foreign section that
    // must both survive.
    writeFile(req.HandoverFile, "[Config]\r\nOther=kept\r\nType=0\r\n\r\n[Elsewhere]\r\nX=1\r\n\r\n");

    QStringList offered;
    const QString st = run([&](TfrmDLGSetMXCollection* dlg) {
        for (int i = 0; i < dlg->cboSections->count(); ++i)
            offered << dlg->cboSections->itemText(i) + "=" + dlg->cboGUID->itemText(i);
        EXPECT_EQ(dlg->feFilename->text(), req.CollectionFile);
        EXPECT_FALSE(dlg->chkRandom->isChecked());
        // No section is chosen at first; accepting it like this stores -1, as the second run
        // shows.
        EXPECT_EQ(dlg->cboSections->currentIndex(), -1);
        dlg->chkRandom->setChecked(true);
        dlg->cboSections->setCurrentIndex(1);
    });
    EXPECT_EQ(st, "Trips.pzCollection - Set As Murafin Collection");
    EXPECT_EQ(offered, (QStringList{"Beach={A}", "Hills={B}"}));

    const murl::recChangerSettings seen = murl::LoadChangerSettings(req.MainIniFile);
    EXPECT_EQ(seen.Type, murl::ContentType::Collection);
    EXPECT_EQ(seen.Collection, req.CollectionFile);
    EXPECT_TRUE(seen.RandomSection);
    // Sections are stored as positions counted from 0, so 1 stands for Hills.
    EXPECT_EQ(seen.CurrentSection, 1);
    EXPECT_EQ(seen.LastSection, 1) << "the section the changer shows";
    EXPECT_EQ(seen.Interval, 12345);
    EXPECT_EQ(seen.Filename, before.Filename);

    TBigIniFile hand(req.HandoverFile);
    EXPECT_EQ(hand.ReadString("Config", "Other", ""), "kept");
    EXPECT_EQ(hand.ReadInteger("Config", "Type", 0), 1);
    EXPECT_EQ(hand.ReadString("Config", "Collection", ""), req.CollectionFile);
    EXPECT_EQ(hand.ReadString("Config", "RandomSection", ""), "1");
    EXPECT_EQ(hand.ReadInteger("Config", "CurrentSection", 0), 1);
    EXPECT_EQ(hand.ReadInteger("Elsewhere", "X", 0), 1);
    EXPECT_TRUE(TBigIniFile(req.MainIniFile).ReadBool("Dialogs", "SetMXCollection_Random", false));

    // No section chosen: -1; the check box starts from its last state.
    run([](TfrmDLGSetMXCollection* dlg) {
        EXPECT_TRUE(dlg->chkRandom->isChecked());
        dlg->chkRandom->setChecked(false);
    });
    EXPECT_EQ(murl::LoadChangerSettings(req.MainIniFile).CurrentSection, -1);
    EXPECT_EQ(murl::LoadChangerSettings(req.MainIniFile).LastSection, -1);
    EXPECT_EQ(TBigIniFile(req.HandoverFile).ReadInteger("Config", "CurrentSection", 0), -1);

    // Cancel leaves both files as they are.
    const QByteArray main = readFile(req.MainIniFile), handFile = readFile(req.HandoverFile);
    EXPECT_TRUE(run(nullptr).isEmpty());
    EXPECT_EQ(readFile(req.MainIniFile), main);
    EXPECT_EQ(readFile(req.HandoverFile), handFile);
}

TEST_F(ChangerHandoverTest, WithoutTheChangerNothingIsWritten)
{
    // The main INI file exists but lacks the changer's section, and there is no hand-over file, so
    // the command has to show its warning instead of the collection dialog.
    writeFile(req.MainIniFile, "[Options]\r\nA=1\r\n\r\n");
    const QByteArray main = readFile(req.MainIniFile);
    QString warned;
    WhenModal<TfrmDLGWarning>([&](TfrmDLGWarning* w) {
        warned = w->stTitle->text() + "|" + w->memMSG->toPlainText();
        w->reject();
    });
    EXPECT_TRUE(SetMurafinCollection(SharedTestServices(), req).isEmpty());
    EXPECT_TRUE(warned.contains("Murafin File is Missing!\nIs Murafin Installed?")) << warned.toStdString();
    EXPECT_EQ(readFile(req.MainIniFile), main);
    // The refused command must not create the hand-over file either, since its mere existence
    // counts as a sign of the changer, as shown next.
    EXPECT_FALSE(QFileInfo::exists(req.HandoverFile));

    // The hand-over file alone counts: the changer's section is then written as well.
    writeFile(req.HandoverFile, "");
    EXPECT_TRUE(ChangerPresent(req.HandoverFile, req.MainIniFile));
    ASSERT_TRUE(WriteChangerHandover(req.HandoverFile, req.MainIniFile, {"/c.pzCollection", false, 0}).Ok);
    EXPECT_EQ(murl::LoadChangerSettings(req.MainIniFile).Collection, "/c.pzCollection");
    // Adding the changer's section must leave the existing options in the main INI file alone.
    EXPECT_EQ(TBigIniFile(req.MainIniFile).ReadString("Options", "A", ""), "1");
}
