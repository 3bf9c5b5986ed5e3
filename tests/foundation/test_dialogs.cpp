/*
 * Exercises modal dialogs through the functions that open them. Each test first registers a
 * handler with WhenModal, then makes the call that blocks; the handler works the dialog's widgets
 * while it is up and must end by closing it, or the call does not return. Checks on the dialog run
 * inside the handler, and checks on the result run after the call. The exception is the answer
 * test, which builds its values directly and opens nothing.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include "DialogDriver.h"
#include "TestUtil.h"
#include "uAsk.h"
#include "uBigIni.h"
#include "uDLGGetValue.h"
#include "uDLGInputINT.h"
#include "uDLGInputTXT.h"
#include "uDLGInputTXTMRU.h"
#include "uDLGQSlideshow.h"
#include "uDLGRenameMask.h"
#include "uDLGSetFloat.h"
#include "uDialogUtil.h"
#include "uHost.h"
#include "uWarning.h"

namespace {
// Presses the dialog's Cancel button (the second of its OK/Cancel panel).
void clickCancel(QDialog* dlg)
{
    auto* box = dlg->findChild<QDialogButtonBox*>();
    // A fatal assertion leaves only this helper, not the test that called it, so without a button
    // box nothing is clicked and the caller carries on.
    ASSERT_NE(box, nullptr);
    box->button(QDialogButtonBox::Cancel)->click();
}
// Looks the panel up by type, so it works for dialogs of different classes as long as they hold a
// QDialogButtonBox with a standard Ok button.
void clickOk(QDialog* dlg)
{
    auto* box = dlg->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    box->button(QDialogButtonBox::Ok)->click();
}
}

TEST(AskQuestion, AnswersYesOnlyForYes)
{
    struct Case {
        const char* name;
        std::function<void(TfrmAsk*)> act;
        int expected;
    };
    // Return must act as yes, while Escape and the close box must both come back as mrNo and not
    // as a separate cancel code.
    const Case cases[] = {
        {"yes button", [](TfrmAsk* d) { d->BitBtn1->click(); }, mrYes},
        {"no button", [](TfrmAsk* d) { d->BitBtn2->click(); }, mrNo},
        {"enter", [](TfrmAsk* d) { QTest::keyClick(d, Qt::Key_Return); }, mrYes},
        {"escape", [](TfrmAsk* d) { QTest::keyClick(d, Qt::Key_Escape); }, mrNo},
        {"close box", [](TfrmAsk* d) { d->close(); }, mrNo},
    };
    for (const auto& c : cases) {
        QString shown;
        // Capturing by reference works because AskQuestion blocks until the dialog is done, while
        // shown and c are still in scope.
        WhenModal<TfrmAsk>([&](TfrmAsk* d) {
            // The text is read before the action, since the action ends the dialog.
            shown = d->Memo1->toPlainText();
            c.act(d);
        });
        EXPECT_EQ(AskQuestion(QStringLiteral("Delete it?\nReally?")), c.expected) << c.name;
        // Also fails if the handler never ran, because shown would still be empty.
        EXPECT_EQ(shown, QStringLiteral("Delete it?\nReally?")) << c.name;
    }
}

// A dismissed question, or an asker giving any other code, never counts as agreement.
TEST(Answer, OnlyTheYesCodeIsYes)
{
    EXPECT_TRUE(TAnswer(6).IsYes());
    EXPECT_EQ(int(TAnswer(TAnswer::Yes)), 6);
    EXPECT_TRUE(TAnswer().IsNo());
    // Everything but 6 folds to 7, including its neighbours 5 and 7 and the value 1, which is
    // QDialog::Accepted and so could easily be taken for a yes.
    for (int code : {7, 0, 1, 2, -1, 5, 10}) {
        EXPECT_TRUE(TAnswer(code).IsNo()) << code;
        EXPECT_EQ(int(TAnswer(code)), 7) << code;
    }
}

TEST(WarningBox, NotAgainTickIsReturnedAndStored)
{
    // Untouched box: shown again next time.
    WhenModal<TfrmDLGWarning>([](TfrmDLGWarning* d) {
        // isVisibleTo asks whether the box would show once the dialog does, so the check does not
        // depend on the window being on screen yet.
        EXPECT_TRUE(d->chkNotAgain->isVisibleTo(d));
        d->btnClose->click();
    });
    EXPECT_TRUE(ShowInformationNotAgain(QStringLiteral("Vistrel"), QStringLiteral("Note")));

    // A fresh folder means no stored key yet, so the first call has to open the box.
    const QString ini = TestUtil::freshDir() + QStringLiteral("/Tamrindo.cfg");
    WhenModal<TfrmDLGWarning>([](TfrmDLGWarning* d) {
        d->chkNotAgain->setChecked(true);
        // Closing the window without its button must still keep the tick.
        d->close();
    });
    // The result is true even though the tick was set: here it goes with the box having been
    // shown, and the tick itself travels through the ini file.
    EXPECT_TRUE(ShowInformationNotAgainStored(ini, QStringLiteral("Dialogs"), QStringLiteral("Mosiac_Warning"),
                                              QStringLiteral("Vistrel"), QStringLiteral("Big images")));
    // The default of 0 makes a key that was never written fail this check.
    EXPECT_EQ(TBigIniFile(ini).ReadInteger(QStringLiteral("Dialogs"), QStringLiteral("Mosiac_Warning"), 0), 1);
    // Remembered: no box is shown the second time (a box would block this test until timeout).
    EXPECT_FALSE(ShowInformationNotAgainStored(ini, QStringLiteral("Dialogs"), QStringLiteral("Mosiac_Warning"),
                                               QStringLiteral("Vistrel"), QStringLiteral("Big images")));
}

TEST(WarningBox, WarningHidesTickBoxAndClosesOnTitleClick)
{
    WhenModal<TfrmDLGWarning>([](TfrmDLGWarning* d) {
        EXPECT_FALSE(d->chkNotAgain->isVisibleTo(d));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Oops"));
        EXPECT_EQ(d->memMSG->toPlainText(), QStringLiteral("line 1\nline 2"));
        EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
        // Nothing else in this handler closes the dialog, so ShowWarning returning at all depends
        // on the title click.
        QTest::mouseClick(d->stTitle, Qt::LeftButton);
    });
    ShowWarning(QStringLiteral("Oops"), QStringLiteral("line 1\nline 2"));
}

// Two conventions are covered: functions returning an optional give an empty one, and those
// returning a plain int give -1, which lies outside the ranges asked for here.
TEST(ValueInputs, CancelGivesNoValue)
{
    // Each input is first changed to a valid answer, then cancelled.
    WhenModal<TfrmDLGInput>([](TfrmDLGInput* d) { d->txtInput->setText(QStringLiteral("typed")); clickCancel(d); });
    EXPECT_FALSE(TryInputText(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("default")).has_value());

    WhenModal<TfrmDLGInput>([](TfrmDLGInput* d) { d->txtInput->setText(QStringLiteral("0")); clickCancel(d); });
    EXPECT_FALSE(InputNumber(QStringLiteral("c"), QStringLiteral("p"), QStringLiteral("5")).has_value());

    WhenModal<TfrmDLGGetValue>([](TfrmDLGGetValue* d) { d->chkValue->setChecked(true); clickCancel(d); });
    EXPECT_FALSE(TryAskBoolean(QStringLiteral("c"), QStringLiteral("tick")).has_value());

    WhenModal<TfrmDLGGetValue>([](TfrmDLGGetValue* d) { clickCancel(d); });
    EXPECT_EQ(AskScrollBarValue(QStringLiteral("c"), 255), -1);

    WhenModal<TfrmDLGSetFloat>([](TfrmDLGSetFloat* d) { d->feValue->setValue(0); clickCancel(d); });
    EXPECT_FALSE(GetFloatValue(QStringLiteral("c"), QStringLiteral("p"), 0, 5, 1).has_value());

    WhenModal<TfrmDLGInputINT>([](TfrmDLGInputINT* d) { d->close(); });
    EXPECT_EQ(GetIntegerValue(QStringLiteral("c"), QStringLiteral("p"), 0, 10, 3), -1);

    WhenModal<TfrmDLGRenameMask>([](TfrmDLGRenameMask* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_FALSE(TryGetRenameMask(QStringLiteral("#INDEX#")).has_value());

    QStringList mru{QStringLiteral("b"), QStringLiteral("a")};
    WhenModal<TfrmDLGInputMRU>([](TfrmDLGInputMRU* d) { d->txtInput->setEditText(QStringLiteral("new")); clickCancel(d); });
    EXPECT_FALSE(TryGetTextWithMRU(mru, QStringLiteral("c"), QStringLiteral("p"), QString()).has_value());
    // The list belongs to the caller and is edited in place on OK, so a cancel must leave both its
    // entries and their order alone.
    EXPECT_EQ(mru, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

    WhenModal<TfrmDLGQSlideshow>([](TfrmDLGQSlideshow* d) { clickCancel(d); });
    EXPECT_EQ(AskSlideShowInterval(5), -1);
}

TEST(ValueInputs, OkGivesTheValue)
{
    // With an empty caption and prompt, the dialog falls back to the application title and its own
    // prompt text.
    WhenModal<TfrmDLGInput>([](TfrmDLGInput* d) {
        EXPECT_EQ(d->windowTitle(), Host().ApplicationTitle());
        EXPECT_EQ(d->StaticText1->text(), QStringLiteral(" Enter Text:   "));
        clickOk(d);
    });
    EXPECT_EQ(InputText(QString(), QString(), QStringLiteral("default")), QStringLiteral("default"));

    // Digits only; an empty field gives no number, a huge one does not wrap.
    for (const auto& [typed, expected] : std::vector<std::pair<QString, std::optional<int>>>{
             {QStringLiteral("42"), 42}, {QString(), std::nullopt}, {QStringLiteral("99999999999"), std::nullopt}}) {
        // The init capture gives the lambda its own copy; C++17 does not allow a structured
        // binding to be captured by plain name.
        WhenModal<TfrmDLGInput>([typed = typed](TfrmDLGInput* d) {
            d->txtInput->setText(typed);
            clickOk(d);
        });
        EXPECT_EQ(InputNumber(QStringLiteral("c"), QString(), QString()), expected) << typed.toStdString();
    }

    WhenModal<TfrmDLGGetValue>([](TfrmDLGGetValue* d) {
        EXPECT_EQ(d->sbValue->maximum(), 255);
        EXPECT_EQ(d->sbValue->value(), 0);
        // 1234 % 256 is 210, which fits the maximum of 255, and the label beside the bar must
        // follow at once.
        d->sbValue->setValue(1234 % 256);
        EXPECT_EQ(d->stValue->text(), QStringLiteral("210"));
        clickOk(d);
    });
    EXPECT_EQ(AskScrollBarValue(QStringLiteral("c"), 255), 210);

    WhenModal<TfrmDLGSetFloat>([](TfrmDLGSetFloat* d) { d->feValue->setValue(0); clickOk(d); });
    // Zero is a real answer here, so it must arrive as a filled optional and not be mistaken for a
    // cancel.
    EXPECT_EQ(GetFloatValue(QStringLiteral("c"), QStringLiteral("p"), 0, 5, 1), std::optional<double>(0.0));

    WhenModal<TfrmDLGInputINT>([](TfrmDLGInputINT* d) {
        // Qt signals a value change only when the value differs, so a start of 0 may signal
        // nothing and the label has to be filled in on opening.
        EXPECT_EQ(d->stLabel->text(), QStringLiteral("Pages (0) : "));  // before any move
        d->sbValue->setValue(7);
        EXPECT_EQ(d->stLabel->text(), QStringLiteral("Pages (7) : "));
        clickOk(d);
    });
    EXPECT_EQ(GetIntegerValue(QStringLiteral("c"), QStringLiteral("Pages"), 0, 10, 0), 7);

    WhenModal<TfrmDLGQSlideshow>([](TfrmDLGQSlideshow* d) { clickOk(d); });
    // An interval of 0 accepted unchanged comes back as 1.
    EXPECT_EQ(AskSlideShowInterval(0), 1);
}

TEST(ValueInputs, TextWithMruAddsOnlyNewNonBlankEntries)
{
    struct Case {
        QString typed;
        QStringList after;
    };
    const QStringList start{QStringLiteral("beta"), QStringLiteral("alpha")};
    // Adding an entry also sorts the list: " gamma" keeps its leading space, which sorts before
    // letters, and alpha then moves ahead of beta. When nothing is added, the unsorted start order
    // stays.
    const Case cases[] = {
        {QStringLiteral(" gamma"), {QStringLiteral(" gamma"), QStringLiteral("alpha"), QStringLiteral("beta")}},
        {QStringLiteral("   "), start},
        {QStringLiteral("beta"), start},
    };
    for (const auto& c : cases) {
        QStringList list = start;
        WhenModal<TfrmDLGInputMRU>([&](TfrmDLGInputMRU* d) {
            d->txtInput->setEditText(c.typed);
            clickOk(d);
        });
        // The typed text is returned exactly as entered, even the three blanks that are kept out
        // of the list.
        EXPECT_EQ(GetTextWithMRU(list, QStringLiteral("c"), QStringLiteral("p"), QString()), c.typed);
        EXPECT_EQ(list, c.after) << c.typed.toStdString();
    }
}
