// The batch windows ask for their files through the program's services: the picker's title
// and filter are the window's own, the answer fills the list, and a cancelled picker leaves
// the list as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <functional>
#include <memory>

#include "BatchFixtures.h"
#include "TestServices.h"
#include "TestUtil.h"
#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGBatchResize.h"
#include "batch/uDLGOutputToText.h"
#include "foundation/uImageIO.h"
#include "foundation/uListFiles.h"

using BatchFixtures::writeImage;

namespace {

// One window kind: how to make it, the command that picks, and the list it fills.
struct PickerCase {
    const char* Name;
    QString Picker;  // "kind: title" as the services record it
    QString Filter;
    std::function<std::shared_ptr<QWidget>(TTestServices&)> Make;
    std::function<void(QWidget*)> Pick;
    std::function<QStringList(QWidget*)> Files;
    bool AnswerIsList = false;  // the answer is an image list file holding the pictures
};

// The tool bar button of the window with that tip.
QAction* toolWithTip(QWidget* w, const QString& tip)
{
    for (QAction* a : w->findChildren<QAction*>())
        if (a->toolTip() == tip)
            return a;
    ADD_FAILURE() << "no tool " << tip.toStdString();
    static QAction none;
    return &none;
}

template <class W>
W* as(QWidget* w)
{
    return static_cast<W*>(w);
}

}  // namespace

TEST(BatchPickers, AddCommandsAskThroughTheServicesAndUseTheAnswer)
{
    const QString dir = TestUtil::freshDir();
    const QString a = writeImage(dir + QStringLiteral("/a.png"), 4, 4);
    const QString b = writeImage(dir + QStringLiteral("/b.jpg"), 4, 4);
    const QString list = dir + QStringLiteral("/two.ivList");
    ASSERT_TRUE(SaveListFile(list, {a, b}).Ok());

    const PickerCase cases[] = {
        {"batch convert: add files", QStringLiteral("open many: Select files to add to batch convert..."),
         KnownFormatsFilter,
         [](TTestServices& s) { return std::make_shared<TfrmDLGBatchConvert>(s); },
         [](QWidget* w) { as<TfrmDLGBatchConvert>(w)->actContentAddFiles->trigger(); },
         [](QWidget* w) { return as<TfrmDLGBatchConvert>(w)->FileList(); }},
        {"batch resize: add files", QStringLiteral("open many: Add files to job..."), KnownFormatsFilter,
         [](TTestServices& s) { return std::make_shared<TfrmDLGBatchResize>(s); },
         [](QWidget* w) { as<TfrmDLGBatchResize>(w)->actContentAddFiles->trigger(); },
         [](QWidget* w) { return as<TfrmDLGBatchResize>(w)->FileList(); }},
        {"output to text: add from a list", QStringLiteral("open: Add files from IVList..."),
         QStringLiteral("Image Lists|*.ivList;*.vtList;*.lst|Any File (*.*)|*.*"),
         [](TTestServices& s) { return std::make_shared<TfrmDLGOutputToText>(s); },
         [](QWidget* w) { toolWithTip(w, QStringLiteral("Add from image list"))->trigger(); },
         [](QWidget* w) { return as<TfrmDLGOutputToText>(w)->FileList(); }, true},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestServices services;
        std::shared_ptr<QWidget> w = c.Make(services);

        // Cancelled: asked once, nothing added.
        c.Pick(w.get());
        EXPECT_EQ(services.Pickers, QStringList{c.Picker});
        ASSERT_EQ(services.PickerCalls.size(), 1);
        EXPECT_EQ(services.PickerCalls[0].Filter, c.Filter);
        EXPECT_TRUE(c.Files(w.get()).isEmpty());

        // Answered: the chosen pictures are listed in order.
        services.PickerAnswers << (c.AnswerIsList ? QStringList{list} : QStringList{a, b});
        c.Pick(w.get());
        EXPECT_EQ(services.Pickers.size(), 2);
        EXPECT_EQ(c.Files(w.get()), (QStringList{a, b}));
    }
}
