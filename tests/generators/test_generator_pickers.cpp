// The generators' file list asks for its files through the program's services: the picker's
// title and filter are the list's own, the answer is used, and a cancel changes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QTreeWidget>
#include <functional>

#include "TestServices.h"
#include "TestUtil.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"
#include "foundation/uFileListView.h"
#include "generators/uGeneratorFileList.h"

TEST(GeneratorPickers, FileListAddAndImportUseTheChosenFiles)
{
    const QString dir = TestUtil::freshDir();
    const QString a = TestUtil::writeFile(dir + "/a.png", "a");
    const QString b = TestUtil::writeFile(dir + "/b.jpg", "b");
    const QString list = dir + "/in.ivList";
    ASSERT_TRUE(SaveListFile(list, {a, b}).Ok());

    struct Case {
        const char* Name;
        QString Picker, Filter;
        std::function<QAction*(TGeneratorFileList&)> Command;
        QStringList Answer;
    };
    const Case cases[] = {
        {"add files", "open many: Add File(s)...", KnownFormatsFilter,
         [](TGeneratorFileList& l) { return l.actFileAdd; }, {a, b}},
        {"import a list", "open: Import IVList...", "IVList Files (*.ivList)",
         [](TGeneratorFileList& l) { return l.actFileImport; }, {list}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestServices services;
        TGeneratorFileList files(services);
        c.Command(files)->trigger();  // cancelled
        EXPECT_EQ(services.Pickers, QStringList{c.Picker});
        ASSERT_EQ(services.PickerCalls.size(), 1);
        EXPECT_EQ(services.PickerCalls[0].Filter, c.Filter);
        EXPECT_EQ(files.Count(), 0);

        services.PickerAnswers << c.Answer;
        c.Command(files)->trigger();
        EXPECT_EQ(files.Files(), (QStringList{a, b}));
    }
}

TEST(GeneratorPickers, FileListExportNamesTheFileItWrites)
{
    const QString dir = TestUtil::freshDir();
    TTestServices services;
    TGeneratorFileList files(services);
    const QString a = TestUtil::writeFile(dir + "/a.png", "a");
    const QString b = TestUtil::writeFile(dir + "/b.png", "b");
    files.AddFiles({a, b});

    files.actFileExport->trigger();  // cancelled: nothing written
    ASSERT_EQ(services.PickerCalls.size(), 1);
    EXPECT_EQ(services.Pickers, QStringList{"save: Export to IVList..."});
    // The picker adds the suffix itself, so its overwrite question is about the written file.
    EXPECT_TRUE(services.PickerCalls[0].ConfirmOverwrite);
    EXPECT_EQ(services.PickerCalls[0].DefaultSuffix, "ivList");
    EXPECT_TRUE(QDir(dir).entryList({"*.ivList"}, QDir::Files).isEmpty());

    services.PickerAnswers << QStringList{dir + "/out"};
    files.lvFiles->selectAll();  // the selected rows are exported
    files.actFileExport->trigger();
    QStringList written;
    ASSERT_TRUE(LoadListFile(dir + "/out.ivList", written).Ok());
    EXPECT_EQ(written, (QStringList{a, b}));
}
