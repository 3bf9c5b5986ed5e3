// Modules loaded on first use: the programs' own are found from the test's folder (as from the
// programs' bin/), and a module that is missing or cannot be loaded is reported by name with
// the reason, never used.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "TestUtil.h"
#include "foundation/uCodecModule.h"
#include "foundation/uNetworkModule.h"
#include "foundation/uProgramModule.h"
#include "foundation/uWriterModule.h"

TEST(ProgramModule, ProgramsModulesAreFoundBesideTheirLibraryFolder)
{
    EXPECT_NE(WriterModule(), nullptr) << WriterModuleMissingText().toStdString();
    EXPECT_NE(NetworkModule(), nullptr) << NetworkModuleMissingText().toStdString();
    EXPECT_NE(CodecModule(), nullptr);
    for (const auto& [name, entry] : {std::pair{"vistrel_desktop", "VistrelDesktopModule"},
                                      std::pair{"vistrel_editor", "VistrelEditorModule"}})
        EXPECT_NE(ResolveProgramModule(name, entry), nullptr) << ProgramModuleMissingText("", name).toStdString();
}

TEST(ProgramModule, MissingOrBrokenModuleIsNamedWithTheReason)
{
    EXPECT_EQ(ResolveProgramModule("vistrel_nonesuch", "Entry"), nullptr);
    const QString missing = ProgramModuleMissingText("test", "vistrel_nonesuch");
    EXPECT_TRUE(missing.startsWith("The test module libvistrel_nonesuch is missing (looked for ")) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QCoreApplication::applicationDirPath() + "/libvistrel_nonesuch.so")) << missing.toStdString();

    // A file of that name that is no library (a broken install): the loader's reason is given.
    const QString broken = QCoreApplication::applicationDirPath() + "/libvistrel_broken_test.so";
    TestUtil::writeFile(broken, "not a shared object");
    EXPECT_EQ(ResolveProgramModule("vistrel_broken_test", "Entry"), nullptr);
    const QString text = ProgramModuleMissingText("test", "vistrel_broken_test");
    QFile::remove(broken);
    EXPECT_TRUE(text.startsWith("The test module libvistrel_broken_test cannot be loaded: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("libvistrel_broken_test")) << text.toStdString();
}
