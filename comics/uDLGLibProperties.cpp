/*
 * Shows and edits the properties of a library file as a whole: descriptive fields, notes, and a
 * read-only page of dates and counts. ShowLibraryProperties loads the "Properties" and
 * "Properties_Notes" sections into the dialog, displays values from "Header", and writes the first
 * two back when the dialog is accepted. Category names take a second path: they come from the main
 * settings file, feed both category boxes, and return there with newly typed names after the
 * library itself has been written.
 */
#include "uDLGLibProperties.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uSettings.h"
#include "foundation/uTextUtils.h"
#include "shell/uServices.h"

namespace {
QLineEdit* edit(QWidget* p, const char* name, const char* hint = "")
{
    auto* e = new QLineEdit(p);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(QString::fromLatin1(hint));
    return e;
}
// Opens a mail or web address from a text field, and does nothing when the text does not look like
// one. Mail needs an "@" somewhere, so "ann" is ignored; web needs "http:" or "https:" in any
// letter case.
void openIf(const QString& text, bool mail)
{
    if (mail) {
        if (!text.trimmed().isEmpty() && text.contains(QLatin1Char('@')))
            QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + text));
    } else {
        const QString lower = text.toLower();
        if (lower.contains(QLatin1String("http:")) || lower.contains(QLatin1String("https:")))
            QDesktopServices::openUrl(QUrl::fromUserInput(text));
    }
}
} // namespace

TfrmDLGLibProperties::TfrmDLGLibProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGLibProperties"));
    setWindowTitle(QStringLiteral("Tovak :: Library File Properties"));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    auto* tree = new QListWidget(this);
    // The row number selects the page, so these names must stay in the order in which the pages
    // are added to the stack below.
    tree->addItems({QStringLiteral("Properties"), QStringLiteral("Notes"), QStringLiteral("Dates / Admin")});
    tree->setMaximumWidth(160);
    auto* pages = new QStackedWidget(this);
    body->addWidget(tree);
    body->addWidget(pages, 1);
    outer->addLayout(body, 1);

    auto* p0 = new QWidget(pages);
    auto* f0 = new QFormLayout(p0);
    txtTitle = edit(p0, "txtTitle", "Enter Title for Comic Here");
    txtSummary = edit(p0, "txtSummary", "Enter a Brief Summary Here");
    txtAuthor = edit(p0, "txtAuthor", "Enter Maintainer/Author Here");
    txtWeb = edit(p0, "txtWeb", "Enter Website 'http(s):'");
    txtEMail = edit(p0, "txtEMail", "Enter E-Mail of Author/Maintainer Here");
    txtRequests = edit(p0, "txtRequests", "Request E-Mail Address Here");
    // Both boxes accept free text; a name that is not listed yet joins the stored list after a
    // successful save.
    cboCategory = new QComboBox(p0);
    cboCategory->setEditable(true);
    cboSubCategory = new QComboBox(p0);
    cboSubCategory->setEditable(true);
    txtTags = edit(p0, "txtTags");
    // Runs for typing but not for setText, so it cannot trigger itself. The cursor is put back
    // because setText sends it to the end.
    connect(txtTags, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = txtTags->cursorPosition();
        txtTags->setText(t.toUpper());
        txtTags->setCursorPosition(pos);
    });
    memDescription = new QPlainTextEdit(p0);
    // Puts a field and its "..." button in one row. The click handler copies the field pointer and
    // the mail flag, as both parameters are gone when it runs. The row has no parent until addRow
    // takes it over.
    const auto withButton = [this, p0](QLineEdit* e, bool mail) {
        auto* row = new QHBoxLayout;
        row->addWidget(e, 1);
        auto* b = new QPushButton(QStringLiteral("..."), p0);
        connect(b, &QPushButton::clicked, this, [e, mail] { openIf(e->text(), mail); });
        row->addWidget(b);
        return row;
    };
    f0->addRow(QStringLiteral("Title : "), txtTitle);
    f0->addRow(QStringLiteral("Summary : "), txtSummary);
    f0->addRow(QStringLiteral("Maintainer : "), txtAuthor);
    f0->addRow(QStringLiteral("Website : "), withButton(txtWeb, false));
    f0->addRow(QStringLiteral("E-Mail : "), withButton(txtEMail, true));
    f0->addRow(QStringLiteral("Requests : "), withButton(txtRequests, true));
    f0->addRow(QStringLiteral("Category : "), cboCategory);
    f0->addRow(QStringLiteral("Sub Category : "), cboSubCategory);
    f0->addRow(QStringLiteral("Tags : "), txtTags);
    f0->addRow(QStringLiteral("Description : "), memDescription);
    pages->addWidget(p0);
    // This memo is itself the second page, without a widget around it; wrapping is off so that one
    // row is one stored line.
    memNotes = new QPlainTextEdit(pages);
    memNotes->setLineWrapMode(QPlainTextEdit::NoWrap);
    pages->addWidget(memNotes);
    auto* p2 = new QWidget(pages);
    auto* f2 = new QFormLayout(p2);
    // Pairs each member's address with its label, so that one loop creates the field, assigns the
    // member and adds the row. The first pair spells out its type because the element type is
    // deduced from it; the others are plain braces.
    for (auto [e, label] : {std::pair{&txtCreated, "Created : "}, {&txtCreatedBy, "Created By : "},
                            {&txtModified, "Modified : "}, {&txtModifiedBy, "Modified By : "}, {&txtEntries, "Entries : "}}) {
        *e = new QLineEdit(p2);
        (*e)->setReadOnly(true);
        f2->addRow(QString::fromLatin1(label), *e);
    }
    pages->addWidget(p2);
    // Connected before the first row is chosen, so that choice already goes through to the stack.
    // A row of -1, sent when no row is current, is ignored by the stack.
    connect(tree, &QListWidget::currentRowChanged, pages, &QStackedWidget::setCurrentIndex);
    tree->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

bool ShowLibraryProperties(IVistrelServices& services, const QString& libraryFile, int entries)
{
    if (libraryFile.isEmpty())
        return false;
    TfrmDLGLibProperties d(services.ParentWidget());
    // Kept outside the block below because the list is needed again after the save, to be extended
    // and written back.
    QStringList categories;
    {
        TSettingsFile settings(services.MainIniFile());
        settings.Ini().ReadNumberedList(QStringLiteral("Category_MRU"), categories);
    }
    // Blank names are removed from the list itself and not just from the boxes, so they also
    // vanish from the settings when the list is written back.
    categories.removeIf([](const QString& c) { return c.trimmed().isEmpty(); });
    d.cboCategory->addItems(categories);
    d.cboSubCategory->addItems(categories);
    TBigIniFile ini(libraryFile);
    const QString P = QStringLiteral("Properties");
    const QString user = GetLoginUserName();
    // Without a stored title the file name minus its last extension is proposed: "my.comics.tlib"
    // gives "my.comics". As with the other defaults here, an accepted dialog stores it even if the
    // user did not touch it.
    d.txtTitle->setText(ini.ReadString(P, QStringLiteral("Title"), QFileInfo(libraryFile).completeBaseName()));
    d.txtSummary->setText(ini.ReadString(P, QStringLiteral("Summary"), QString()));
    d.txtAuthor->setText(ini.ReadString(P, QStringLiteral("Author"), user));
    d.txtWeb->setText(ini.ReadString(P, QStringLiteral("Website"), QStringLiteral("http://")));
    d.txtEMail->setText(ini.ReadString(P, QStringLiteral("Email"), QString()));
    d.txtRequests->setText(ini.ReadString(P, QStringLiteral("Requests"), QString()));
    d.cboCategory->setCurrentText(ini.ReadString(P, QStringLiteral("Category"), QStringLiteral("General")));
    d.cboSubCategory->setCurrentText(ini.ReadString(P, QStringLiteral("SubCategory"), QString()));
    d.memDescription->setPlainText(ini.ReadString(P, QStringLiteral("Description"), QString()));
    d.txtTags->setText(ini.ReadString(P, QStringLiteral("Tags"), QString()).toUpper());
    QStringList notes;
    // Notes are a numbered list with one item per line, so their line breaks survive, unlike those
    // of the description.
    ini.ReadNumberedList(QStringLiteral("Properties_Notes"), notes);
    d.memNotes->setPlainText(notes.join(QLatin1Char('\n')));
    // The four "Header" values are for display; this function does not write that section, so
    // defaults shown for missing keys stay out of the file.
    d.txtCreated->setText(ini.ReadString(QStringLiteral("Header"), QStringLiteral("CreatedDate"), QStringLiteral("01/01/1990")));
    d.txtCreatedBy->setText(ini.ReadString(QStringLiteral("Header"), QStringLiteral("CreatedBy"), user));
    d.txtModified->setText(ini.ReadString(QStringLiteral("Header"), QStringLiteral("ModifiedDate"), QStringLiteral("01/01/1990")));
    d.txtModifiedBy->setText(ini.ReadString(QStringLiteral("Header"), QStringLiteral("ModifiedBy"), user));
    // The count comes from the caller and is not worked out from the file.
    d.txtEntries->setText(IntToStrThousands(entries));
    if (services.ExecDialog(d) != QDialog::Accepted)
        return false;
    ini.WriteString(P, QStringLiteral("Title"), d.txtTitle->text());
    ini.WriteString(P, QStringLiteral("Summary"), d.txtSummary->text());
    ini.WriteString(P, QStringLiteral("Author"), d.txtAuthor->text());
    ini.WriteString(P, QStringLiteral("Website"), d.txtWeb->text());
    ini.WriteString(P, QStringLiteral("Email"), d.txtEMail->text());
    ini.WriteString(P, QStringLiteral("Requests"), d.txtRequests->text());
    ini.WriteString(P, QStringLiteral("Category"), d.cboCategory->currentText());
    ini.WriteString(P, QStringLiteral("SubCategory"), d.cboSubCategory->currentText());
    // The description is a single INI value and must fit on one line, so line breaks become
    // spaces: "one" above "two" is stored as "one two" and loads that way next time.
    ini.WriteString(P, QStringLiteral("Description"), d.memDescription->toPlainText().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    ini.WriteString(P, QStringLiteral("Tags"), d.txtTags->text().toUpper());
    // An empty text splits into one empty string; clearing it stores no notes instead of one blank
    // line.
    QStringList lines = d.memNotes->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() == 1 && lines[0].isEmpty())
        lines.clear();
    ini.WriteNumberedList(QStringLiteral("Properties_Notes"), lines);
    // A failed write ends here, before the category list is touched, so the settings do not gain
    // names from a save that did not happen.
    if (!ini.UpdateFile()) {
        services.Warn(ini.LastError());
        return false;
    }
    // Letter case is ignored, so "manga" does not join a list that has "Manga". The list is
    // captured by reference and thus includes names added during the loop below.
    const auto listed = [&categories](const QString& v) {
        for (const QString& c : categories)
            if (c.compare(v, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // The same new name in both boxes is added once: the first pass appends it and the second
    // finds it listed. The loop runs over the two texts and not over the list it extends.
    for (const QString& v : {d.cboCategory->currentText(), d.cboSubCategory->currentText()})
        if (!v.isEmpty() && !listed(v))
            categories << v;
    // The settings are opened anew, as the object used for reading ended before the dialog ran.
    // The library is already written at this point, and that is what the result true stands for.
    TSettingsFile settings(services.MainIniFile());
    settings.Ini().WriteNumberedList(QStringLiteral("Category_MRU"), categories);
    settings.Save();
    return true;
}
