/*
 * Drives the tag and word editors, the search-term dialog, the macro editor and the HTML viewer as
 * a user would and checks what their calling functions return. The first three are modal, so each
 * test registers a WhenModal handler first and then makes the blocking call; the handler works the
 * widgets and ends the dialog. The viewer is built directly and needs no handler. Settings go
 * through the ini file of the current host, which the search test writes before the dialog opens
 * and reads again afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QCheckBox>

#include "DialogDriver.h"
#include "TestUtil.h"
#include "uAsk.h"
#include "uBigIni.h"
#include "uDLGRenameMacro.h"
#include "uDLGTagEdit.h"
#include "uDialogUtil.h"
#include "uHTMLViewer.h"
#include "uHost.h"
#include "ufrmDLGSearchBy.h"

namespace {
// Returns the texts in row order, so a comparison checks the order of the entries as well as their
// content.
QStringList rows(QListWidget* lb)
{
    QStringList out;
    for (int i = 0; i < lb->count(); ++i)
        out << lb->item(i)->text();
    return out;
}
// Clicks the real button, so the dialog's own accept and reject wiring runs. The dialog must have
// a button box holding that button, since the result of the lookup is used unchecked.
void press(QDialog* d, QDialogButtonBox::StandardButton which)
{
    d->findChild<QDialogButtonBox*>()->button(which)->click();
}
}

TEST(TagEditor, SplitsCleansAndJoins)
{
    WhenModal<TfrmDLGTagEdit>([](TfrmDLGTagEdit* d) {
        // The input splits at its commas into four parts, each trimmed and lower-cased. The empty
        // part between the two commas is still a row here and disappears only when OK joins the
        // list into "cats,dogs,birds".
        EXPECT_EQ(rows(d->lbTags), (QStringList{"cats", "dogs", "", "birds"}));
        press(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(EditTags(QStringLiteral("Cats, Dogs,,  BIRDS")), QStringLiteral("cats,dogs,birds"));

    WhenModal<TfrmDLGTagEdit>([](TfrmDLGTagEdit* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Word Field Editor"));
        press(d, QDialogButtonBox::Ok);
    });
    // Words keep their capitals, unlike tags; only the space after the comma goes.
    EXPECT_EQ(EditWords(QStringLiteral("Alice, Bob")), QStringLiteral("Alice,Bob"));
}

TEST(TagEditor, CancelReturnsTheGivenText)
{
    // Even after the list was emptied and changed, Cancel and the close box give back the input.
    const QString given = QStringLiteral("Cats, Dogs");
    for (bool viaCloseBox : {false, true}) {
        WhenModal<TfrmDLGTagEdit>([viaCloseBox](TfrmDLGTagEdit* d) {
            d->lbTags->clear();
            d->txtTag->setPlainText(QStringLiteral("other"));
            d->btnAddClick();
            if (viaCloseBox)
                d->close();
            else
                press(d, QDialogButtonBox::Cancel);
        });
        // The input has capitals and a space after the comma, so equality also shows that a
        // cancelled edit is not normalised to "cats,dogs".
        EXPECT_EQ(EditTags(given), given);
    }
}

TEST(TagEditor, EnterAddsOnceAndKeepsTheDialogOpen)
{
    WhenModal<TfrmDLGTagEdit>([](TfrmDLGTagEdit* d) {
        d->txtTag->setFocus();
        QTest::keyClicks(d->txtTag, QStringLiteral("New Tag"));
        QTest::keyClick(d->txtTag, Qt::Key_Return);
        // Return in a dialog can press the default button, so the field has to use the key up
        // itself for the dialog to stay open.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(rows(d->lbTags), (QStringList{"a", "new tag"}));
        EXPECT_TRUE(d->txtTag->toPlainText().isEmpty());
        // Once lower-cased this equals the row "new tag", so it is refused. The typed text then
        // stays in the field, whereas an accepted tag empties it.
        QTest::keyClicks(d->txtTag, QStringLiteral("NEW TAG"));
        QTest::keyClick(d->txtTag, Qt::Key_Return);
        EXPECT_EQ(rows(d->lbTags), (QStringList{"a", "new tag"}));
        EXPECT_EQ(d->txtTag->toPlainText(), QStringLiteral("NEW TAG"));
        press(d, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(EditTags(QStringLiteral("A")), QStringLiteral("a,new tag"));
}

TEST(SelectBy, OkFollowsTermAndChoiceIsStored)
{
    const QString ini = Host().MainIniFile();
    // The folder has to exist before UpdateFile can write the ini file into it.
    QDir().mkpath(Host().DataFolder());
    {
        // The block ends this ini object before the dialog reads the same file.
        TBigIniFile f(ini);
        // A stored term of two blanks counts as no term, which is why the dialog has to open with
        // OK disabled.
        f.WriteString(QStringLiteral("SelectByDialog"), QStringLiteral("SearchTerm"), QStringLiteral("  "));
        ASSERT_TRUE(f.UpdateFile());
    }
    WhenModal<TfrmDLGSelectBy>([](TfrmDLGSelectBy* d) {
        EXPECT_FALSE(d->btnOK->isEnabled());
        d->txtSearchTerm->setText(QStringLiteral(" cat"));
        // Calling the timer's handler directly brings the button up to date without waiting for a
        // tick.
        d->tmrUpdateTimer();
        EXPECT_TRUE(d->btnOK->isEnabled());
        d->chkCaseSensitive->setChecked(true);
        d->btnOK->click();
    });
    const auto choice = AskSelectBy();
    ASSERT_TRUE(choice.has_value());
    // The leading blank survives: the term is tested for being blank but is not trimmed.
    EXPECT_EQ(choice->SearchTerm, QStringLiteral(" cat"));
    TBigIniFile f(ini);
    EXPECT_EQ(f.ReadString(QStringLiteral("SelectByDialog"), QStringLiteral("SearchTerm"), QString()), QStringLiteral(" cat"));
    // The default is false, so true can only come from the value the dialog stored.
    EXPECT_TRUE(f.ReadBool(QStringLiteral("SelectByDialog"), QStringLiteral("CaseSensitive"), false));
}

TEST(RenameMacroEditor, MenuReplacesSelectionAndCancelGivesEmpty)
{
    WhenModal<TfrmDLGRenameMacro>([](TfrmDLGRenameMacro* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Macro Editor (Use Menu for Macros)"));
        QTextCursor c = d->memMacroText->textCursor();
        // In "pic_XXXX_{index}" the prefix "pic_" fills positions 0 to 3, so 4 to 8 spans exactly
        // the four X. KeepAnchor leaves the start in place and stretches the selection.
        c.setPosition(4);
        c.setPosition(8, QTextCursor::KeepAnchor);  // "XXXX"
        d->memMacroText->setTextCursor(c);
        QAction* md5 = nullptr;
        for (QAction* a : d->popMacros->actions())
            if (a->text() == QLatin1String("{MD5}"))
                md5 = a;
        ASSERT_NE(md5, nullptr);
        md5->trigger();
        EXPECT_EQ(d->memMacroText->toPlainText(), QStringLiteral("pic_{MD5}_{index}"));
        press(d, QDialogButtonBox::Ok);
    });
    // An empty title selects the dialog's default caption, which the handler checks.
    EXPECT_EQ(ShowRenameMacroEditor(QString(), QStringLiteral("pic_XXXX_{index}")), QStringLiteral("pic_{MD5}_{index}"));

    WhenModal<TfrmDLGRenameMacro>([](TfrmDLGRenameMacro* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Page names"));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    // Cancelling gives an empty string here, not the given text as the tag editor does.
    EXPECT_EQ(ShowRenameMacroEditor(QStringLiteral("Page names"), QStringLiteral("{page}")), QString());
}

TEST(HtmlViewer, ResolvesRelativeImagesAndLinksAgainstTheFile)
{
    const QString dir = TestUtil::freshDir(QStringLiteral("report"));
    QDir(dir).mkpath(QStringLiteral("img"));
    // The uncommon size 7 by 5 lets the later check recognise this very picture.
    QImage red(7, 5, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + QStringLiteral("/img/a.png")));
    TestUtil::writeFile(dir + QStringLiteral("/report.html"),
                        "<html><body><img src=\"img/a.png\"><a href=\"page2.html\">next</a></body></html>");
    TestUtil::writeFile(dir + QStringLiteral("/page2.html"), "<html><body><p>Second page</p></body></html>");

    TfrmDLGHTMLViewer v;
    ASSERT_TRUE(v.LoadFile(dir + QStringLiteral("/report.html")));
    // The image is found although the process runs elsewhere.
    ASSERT_NE(QDir::currentPath(), dir);
    // The address is the relative one written in the page, so a hit proves that the viewer looks
    // beside the loaded file.
    const QVariant img = v.htmViewer->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("img/a.png")));
    ASSERT_TRUE(img.canConvert<QImage>());
    EXPECT_EQ(img.value<QImage>().size(), QSize(7, 5));
    // Backslashes in a link are accepted as separators and come back as slashes.
    EXPECT_EQ(v.htmViewer->ResolveLocal(QStringLiteral("img\\a.png")), dir + QStringLiteral("/img/a.png"));

    // A missing local target changes nothing; an existing one opens in the same window.
    v.htmViewerHotClick(QUrl(QStringLiteral("missing.html")));
    EXPECT_EQ(v.htmViewer->CurrentFile, dir + QStringLiteral("/report.html"));
    v.htmViewerHotClick(QUrl(QStringLiteral("page2.html")));
    // The relative link was resolved against the folder of the page shown at the time.
    EXPECT_EQ(v.htmViewer->CurrentFile, dir + QStringLiteral("/page2.html"));
    EXPECT_TRUE(v.htmViewer->toPlainText().contains(QStringLiteral("Second page")));
}

TEST(HtmlViewer, OnlyExactWebAndMailSchemesGoOutside)
{
    TfrmDLGHTMLViewer v;
    QList<QUrl> opened;
    // Replacing the hook records each address instead of starting a browser or mail program.
    v.OpenExternal = [&](const QUrl& u) { opened << u; };
    const QString dir = TestUtil::freshDir(QStringLiteral("links"));
    TestUtil::writeFile(dir + QStringLiteral("/r.html"), "<p>x</p>");
    ASSERT_TRUE(v.LoadFile(dir + QStringLiteral("/r.html")));

    const struct {
        const char* link;
        bool external;
    } cases[] = {
        {"http://example.org/a", true},  {"HTTPS://example.org", true},  {"ftp://host/f", true},
        {"mailto:me@example.org", true}, {"file:http://example.org", false}, {"page.html?x=http:", false},
        {"javascript:alert('http:')", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        v.htmViewerHotClick(QUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(opened.size(), c.external ? 1 : 0) << c.link;
        // No row may change the page either: outside links leave the viewer alone, and page.html
        // does not exist in the fresh folder.
        EXPECT_EQ(v.htmViewer->CurrentFile, dir + QStringLiteral("/r.html")) << c.link;
    }
}
