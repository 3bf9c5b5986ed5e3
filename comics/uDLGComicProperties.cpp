/*
 * Builds a dialog of six pages beside a node tree, and moves one library entry's values from its
 * INI section into the widgets and back. The constructor makes the widgets and their live links,
 * such as the heading that follows title, volume and author. ShowComicProperties then fills the
 * suggestion lists, loads the entry, runs the dialog and, when it is accepted, writes the widgets
 * back through the same INI object and updates the file once. Suggestion lists have to be filled
 * before the values are loaded, and the heading is rebuilt after its three sources are set.
 */
#include "uDLGComicProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDLGTagEdit.h"
#include "foundation/uSettings.h"
#include "foundation/uFileKinds.h"
#include "foundation/uFileUtils.h"
#include "foundation/uTextUtils.h"
#include "shell/uOptions.h"
#include "shell/uServices.h"

namespace {
QLineEdit* edit(QWidget* parent, const char* name, const char* hint = "")
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setPlaceholderText(QString::fromLatin1(hint));
    return e;
}
// The combo is made editable first because lineEdit() is null on a combo that is not editable.
// Free text is allowed, so a value need not be among the suggestions.
QComboBox* combo(QWidget* parent, const char* name, const char* hint)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->lineEdit()->setPlaceholderText(QString::fromLatin1(hint));
    return c;
}
// Wrapping is off so that one visible row is one line of text, which matters because lines are the
// unit stored by the callers.
QPlainTextEdit* memo(QWidget* parent, const char* name)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}
// Turns a comma list into trimmed items, dropping blank ones and keeping order and duplicates: "
// Ann, ,Bob " gives "Ann" and "Bob". An empty text gives an empty list.
QStringList commaLines(const QString& text)
{
    QStringList out;
    for (const QString& s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}
// The way back from commaLines: trims the lines, skips blank ones and joins the rest with commas,
// so "Ann", "", " Bob" becomes "Ann,Bob". A line that itself holds a comma counts as two items
// when the value is next read.
QString linesComma(const QPlainTextEdit* m)
{
    QStringList out;
    for (const QString& s : m->toPlainText().split(QLatin1Char('\n')))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out.join(QLatin1Char(',')).trimmed();
}
} // namespace

// Signals are connected here, before ShowComicProperties loads anything, so setting a value from
// code also runs the handlers that listen to value or text changes. They must therefore cope with
// a half-filled dialog.
TfrmDLGComicProperties::TfrmDLGComicProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDLGComicProperties"));
    resize(760, 520);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    tvSelector = new QTreeWidget(this);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setMaximumWidth(180);
    nbSelector = new QStackedWidget(this);
    nbSelector->setObjectName(QStringLiteral("nbSelector"));
    body->addWidget(tvSelector);
    body->addWidget(nbSelector, 1);
    outer->addLayout(body, 1);
    // Adds a tree node and a stack page in one step, so that the node's top-level index equals the
    // page's index; the selection handler relies on this. The returned layout sits on the new
    // page, and callers get the page itself back through parentWidget().
    auto page = [this](const QString& node, const QString& heading) {
        // The item appends itself to the tree, which owns it from then on, so the pointer need not
        // be kept.
        new QTreeWidgetItem(tvSelector, {node});
        auto* w = new QWidget(nbSelector);
        auto* v = new QVBoxLayout(w);
        auto* h = new QLabel(heading, w);
        QFont f = h->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 3);
        h->setFont(f);
        v->addWidget(h);
        nbSelector->addWidget(w);
        return v;
    };

    // File.
    QVBoxLayout* file = page(QStringLiteral("File"), QStringLiteral("File Details"));
    QWidget* fp = file->parentWidget();
    lblTitle = new QLabel(QStringLiteral("Title of Comic"), fp);
    // The loop runs over the addresses of the members, because it has to assign the pointers and
    // not just read them.
    for (QLabel** l : {&lblAdded, &lblFormat, &lblPages, &lblFilename, &lblModified, &lblSize})
        *l = new QLabel(fp);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    file->addWidget(lblTitle);
    for (QLabel* l : {lblAdded, lblFormat, lblPages, lblFilename, lblModified, lblSize}) {
        l->setAlignment(Qt::AlignRight);
        file->addWidget(l);
    }
    auto* ff = new QFormLayout;
    txtTitle = edit(fp, "txtTitle", "Enter Title for Comic Here");
    txtWeb = edit(fp, "txtWeb", "Enter Website 'http(s):'");
    txtSummary = edit(fp, "txtSummary", "Enter a Brief Summary Here");
    txtTags = edit(fp, "txtTags", "Enter Tags (Comma Delimilted) or Use Editor");
    auto* btnTagEditor1 = new QPushButton(QStringLiteral("..."), fp);
    auto* btnTagEditor = new QPushButton(QStringLiteral("..."), fp);
    auto* webRow = new QHBoxLayout;
    webRow->addWidget(txtWeb, 1);
    webRow->addWidget(btnTagEditor1);
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(txtTags, 1);
    tagRow->addWidget(btnTagEditor);
    ff->addRow(QStringLiteral("Title : "), txtTitle);
    ff->addRow(QStringLiteral("Web : "), webRow);
    ff->addRow(QStringLiteral("Summary : "), txtSummary);
    ff->addRow(QStringLiteral("Tags : "), tagRow);
    stRating = new QLabel(QStringLiteral("Rating (xx) : "), fp);
    sbRating = new QScrollBar(Qt::Horizontal, fp);
    sbRating->setObjectName(QStringLiteral("sbRating"));
    // The scroll bar clamps to this range: a stored rating of 14 shows as 10, and 10 is what is
    // written back on OK.
    sbRating->setRange(0, 10);
    sbRating->setPageStep(1);
    ff->addRow(stRating, sbRating);
    file->addLayout(ff);
    file->addStretch(1);
    // textEdited fires for typing but not for setText, so the handler does not call itself.
    // setText moves the cursor to the end, hence the position is taken before and restored after;
    // otherwise typing in the middle of the text would jump away.
    connect(txtTags, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = txtTags->cursorPosition();
        txtTags->setText(t.toUpper());
        txtTags->setCursorPosition(pos);
    });
    // The editor's result replaces the text as it comes. The upper-casing above does not run for
    // it, as setText emits no textEdited; the write on OK makes up for that.
    connect(btnTagEditor, &QPushButton::clicked, this, [this] { txtTags->setText(EditTags(txtTags->text())); });
    // The text must contain "http:" or "https:" in any letter case, else the click does nothing.
    // The lower-case copy serves the test alone; the address is opened as typed.
    connect(btnTagEditor1, &QPushButton::clicked, this, [this] {
        const QString lower = txtWeb->text().toLower();
        if (lower.contains(QLatin1String("http:")) || lower.contains(QLatin1String("https:")))
            QDesktopServices::openUrl(QUrl::fromUserInput(txtWeb->text()));
    });
    connect(sbRating, &QScrollBar::valueChanged, this, &TfrmDLGComicProperties::sbRatingChange);
    // textChanged also fires for setText, so the heading is rebuilt while the entry is being
    // loaded, at a time when volume and author may not be in place yet.
    connect(txtTitle, &QLineEdit::textChanged, this, &TfrmDLGComicProperties::txtTitleChange);

    // Properties.
    QVBoxLayout* props = page(QStringLiteral("Properties"), QStringLiteral("General Properties"));
    QWidget* pp = props->parentWidget();
    auto* pf = new QFormLayout;
    cboSeries = combo(pp, "cboSeries", "Enter or Select Series");
    seVolume = new QSpinBox(pp);
    seVolume->setObjectName(QStringLiteral("seVolume"));
    seVolumeOf = new QSpinBox(pp);
    seVolumeOf->setObjectName(QStringLiteral("seVolumeOf"));
    seReadingOrder = new QSpinBox(pp);
    seReadingOrder->setObjectName(QStringLiteral("seReadingOrder"));
    // The range has to be set before a value arrives, as a spin box stops at 99 by default and
    // would cut larger numbers. The -1 at the low end makes txtTitleChange leave the number out of
    // the heading.
    for (QSpinBox* s : {seVolume, seVolumeOf, seReadingOrder})
        s->setRange(-1, 1000000);
    auto* volRow = new QHBoxLayout;
    volRow->addWidget(seVolume);
    volRow->addWidget(seVolumeOf);
    cboPublisher = combo(pp, "cboPublisher", "Enter or Select Publisher");
    cboImprint = combo(pp, "cboImprint", "Enter or Select Imprint");
    txtStoryArc = edit(pp, "txtStoryArc", "Enter Story Arc Here");
    chkSeriesComplete = new QCheckBox(QStringLiteral("Is the series completed ? "), pp);
    cboGenre = combo(pp, "cboGenre", "Enter or Select Genre");
    cboManga = new QComboBox(pp);
    cboManga->setObjectName(QStringLiteral("cboManga"));
    // The file stores the index of the choice, not its text, so the order of these items is part
    // of the file format: 0 No, 1 Yes, 2 right to left. New choices belong at the end, and the
    // clamp in ShowComicProperties must grow with them.
    cboManga->addItems({QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Yes (Right to Left)")});
    cboLanguage = combo(pp, "cboLanguage", "Enter or Select Langauge");
    // Gives the list one entry even when the settings hold no languages; the stored suggestions
    // are appended after it.
    cboLanguage->addItem(QStringLiteral("English"));
    chkBlackAndWhite = new QCheckBox(QStringLiteral("Is the comic black and white ? "), pp);
    txtUniverse = edit(pp, "txtUniverse", "Enter the Owning Universe here 'i.e. 616'");
    pf->addRow(QStringLiteral("Series : "), cboSeries);
    pf->addRow(QStringLiteral("Volume : "), volRow);
    pf->addRow(QStringLiteral("Publisher : "), cboPublisher);
    pf->addRow(QStringLiteral("Imprint : "), cboImprint);
    pf->addRow(QStringLiteral("Story Arc : "), txtStoryArc);
    pf->addRow(QStringLiteral("Series Complete : "), chkSeriesComplete);
    pf->addRow(QStringLiteral("Genre : "), cboGenre);
    pf->addRow(QStringLiteral("Manga : "), cboManga);
    pf->addRow(QStringLiteral("Language : "), cboLanguage);
    pf->addRow(QStringLiteral("Black and White : "), chkBlackAndWhite);
    pf->addRow(QStringLiteral("Universe : "), txtUniverse);
    pf->addRow(QStringLiteral("Reading Order : "), seReadingOrder);
    props->addLayout(pf);
    props->addStretch(1);

    // Characters/People.
    QVBoxLayout* people = page(QStringLiteral("Characters/People"), QStringLiteral("Characters/People Details"));
    QWidget* cp = people->parentWidget();
    auto* cf = new QFormLayout;
    txtAuthor = combo(cp, "txtAuthor", "Enter or Select Author Name");
    txtPencilier = edit(cp, "txtPencilier", "Enter Pencilier Here");
    txtInker = edit(cp, "txtInker", "Enter Inker Here");
    txtColorArtist = edit(cp, "txtColorArtist", "Enter Color Artist Here");
    txtLetterer = edit(cp, "txtLetterer", "Enter Letterer Here");
    txtCoverArtist = edit(cp, "txtCoverArtist", "Enter Cover Artist Here");
    txtEditor = edit(cp, "txtEditor", "Enter Editor Here");
    memCharacters = memo(cp, "memCharacters");
    txtMainCharacter = edit(cp, "txtMainCharacter", "Enter The Main Character or Team");
    txtScanner = edit(cp, "txtScanner", "Enter Scan Information Here");
    memTeams = memo(cp, "memTeams");
    auto* btnCharacterBuilder = new QPushButton(QStringLiteral("..."), cp);
    auto* btnTeamBuilder = new QPushButton(QStringLiteral("..."), cp);
    // Links a "..." button to its memo. The inner lambda copies the memo pointer, since it runs
    // long after this helper and its parameters are gone.
    const auto wordsButton = [this](QPushButton* b, QPlainTextEdit* m) {
        connect(b, &QPushButton::clicked, this, [m] {
            // The memo's lines go to the word editor as one comma list and come back as one item
            // per line. A line such as "Ann, Bob" is thereby split into two lines, even if nothing
            // is changed in the editor.
            const QString out = EditWords(commaLines(linesComma(m)).join(QLatin1Char(',')));
            m->setPlainText(commaLines(out).join(QLatin1Char('\n')));
        });
    };
    wordsButton(btnCharacterBuilder, memCharacters);
    wordsButton(btnTeamBuilder, memTeams);
    cf->addRow(QStringLiteral("Author : "), txtAuthor);
    cf->addRow(QStringLiteral("Pencilier : "), txtPencilier);
    cf->addRow(QStringLiteral("Inker : "), txtInker);
    cf->addRow(QStringLiteral("Color Artist : "), txtColorArtist);
    cf->addRow(QStringLiteral("Letterer : "), txtLetterer);
    cf->addRow(QStringLiteral("Cover Artist : "), txtCoverArtist);
    cf->addRow(QStringLiteral("Editor : "), txtEditor);
    auto* chRow = new QHBoxLayout;
    chRow->addWidget(memCharacters, 1);
    chRow->addWidget(btnCharacterBuilder, 0, Qt::AlignTop);
    cf->addRow(QStringLiteral("Characters : "), chRow);
    cf->addRow(QStringLiteral("Main Character : "), txtMainCharacter);
    cf->addRow(QStringLiteral("Scanned Info : "), txtScanner);
    auto* tmRow = new QHBoxLayout;
    tmRow->addWidget(memTeams, 1);
    tmRow->addWidget(btnTeamBuilder, 0, Qt::AlignTop);
    cf->addRow(QStringLiteral("Teams : "), tmRow);
    people->addLayout(cf);
    // Author and volume are parts of the heading too, so they share the title's handler; Qt drops
    // the signal's argument because the handler takes none.
    connect(txtAuthor, &QComboBox::currentTextChanged, this, &TfrmDLGComicProperties::txtTitleChange);
    connect(seVolume, &QSpinBox::valueChanged, this, &TfrmDLGComicProperties::txtTitleChange);

    // The last three pages consist of one memo each, which takes all the spare height. Their texts
    // are stored in sections of their own and not as keys of the entry.
    QVBoxLayout* s = page(QStringLiteral("Summary"), QStringLiteral("Long Summary"));
    memSummary = memo(s->parentWidget(), "memSummary");
    s->addWidget(memSummary, 1);
    QVBoxLayout* n = page(QStringLiteral("Notes"), QStringLiteral("Notes"));
    memNotes = memo(n->parentWidget(), "memNotes");
    n->addWidget(memNotes, 1);
    QVBoxLayout* r = page(QStringLiteral("Review"), QStringLiteral("Review"));
    memReview = memo(r->parentWidget(), "memReview");
    r->addWidget(memReview, 1);

    // The current item can be null, for instance when the tree is cleared, and the page then
    // stays. Otherwise the top-level position picks the page, so nodes and pages must not be added
    // or moved apart from each other.
    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* it) {
        if (it)
            nbSelector->setCurrentIndex(tvSelector->indexOfTopLevelItem(it));
    });
    tvSelector->setCurrentItem(tvSelector->topLevelItem(0));

    // OK merely closes the dialog with Accepted. Nothing is checked or stored here; the caller
    // reads the widgets afterwards.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

// Also called directly after loading: a new scroll bar stands at 0, so setting a rating of 0 emits
// no signal and the label would keep its "xx".
void TfrmDLGComicProperties::sbRatingChange()
{
    stRating->setText(QStringLiteral("Rating (") + QString::number(sbRating->value()) + QStringLiteral(") : "));
}

// Builds the heading from title, volume and author. Title "Harbor" with volume 3 and author "Ann"
// gives "Harbor #3 by Ann", and with volume -1 it gives "Harbor by Ann". Volume 0 counts as a
// number and shows as "#0". A blank title leaves the heading as it was.
void TfrmDLGComicProperties::txtTitleChange()
{
    const QString title = txtTitle->text().trimmed();
    if (title.isEmpty())
        return;
    const QString author = txtAuthor->currentText();
    if (seVolume->value() == -1)
        lblTitle->setText(title + QStringLiteral(" by ") + author);
    else
        lblTitle->setText(title + QStringLiteral(" #") + QString::number(seVolume->value()) + QStringLiteral(" by ") + author);
}

bool ShowComicProperties(IVistrelServices& services, const QString& libraryFile, const QString& entryKey,
                         const QString& comicFile, int pageCount, bool readOnlyCaption)
{
    // Without a library file there is no entry to show, so this ends before a window is built.
    if (libraryFile.isEmpty())
        return false;
    // A negative size is raised to 0 before the cast, because -1 as an unsigned 64-bit number
    // would be shown as an enormous size.
    const QString sizeText = FormatByteSize(quint64(std::max<qint64>(FileSizeOf(comicFile), 0)));
    const QString typeText = FileTypeDescription(comicFile);
    // This one object serves the reads before the dialog and the writes after it, so keys the
    // dialog does not handle are not touched by the code below.
    TBigIniFile ini(libraryFile);
    const QString& k = entryKey;
    TfrmDLGComicProperties d(services.ParentWidget());
    if (readOnlyCaption)
        d.setWindowTitle(QStringLiteral("Vistrel :: File Properties (Read Only)"));
    {
        // The inner block ends the life of the settings object before the dialog runs. Filling
        // must come before the values are loaded: the first item added to an empty combo becomes
        // its current text, which the later setCurrentText replaces.
        TSettingsFile settings(services.MainIniFile());
        const TBigIniFile& main = settings.Ini();
        const auto fill = [&main](QComboBox* c, const char* section) {
            QStringList items;
            main.ReadNumberedList(QString::fromLatin1(section), items);
            c->addItems(items);
        };
        fill(d.cboSeries, "Series_MRU");
        fill(d.cboPublisher, "Publisher_MRU");
        fill(d.txtAuthor, "Author_MRU");
        fill(d.cboGenre, "Genre_MRU");
        fill(d.cboLanguage, "Language_MRU");
    }
    // These three readers fix the section to the entry's key. The key names used with them must
    // match those of the writers further down, or a field would be loaded from one place and saved
    // to another.
    const auto rs = [&](const char* key, const QString& def = QString()) {
        return ini.ReadString(k, QString::fromLatin1(key), def);
    };
    const auto ri = [&](const char* key, int def = 0) { return ini.ReadInteger(k, QString::fromLatin1(key), def); };
    const auto rb = [&](const char* key) { return ini.ReadBool(k, QString::fromLatin1(key), false); };
    d.lblAdded->setText(rs("CreatedDate", QStringLiteral("01/01/1990")));
    d.lblFormat->setText(typeText);
    // An entry without this key shows the present time, in the same text form that is written on
    // OK. Dates are handled as plain text and not parsed.
    d.lblModified->setText(rs("ModifiedDate", QDateTime::currentDateTime().toString()));
    d.lblSize->setText(QStringLiteral("Size : ") + sizeText);
    d.lblFilename->setText(comicFile);
    d.lblPages->setText(QStringLiteral("Pages : (") + IntToStrThousands(pageCount) + QLatin1Char(')'));
    d.txtTitle->setText(rs("Title"));
    d.txtSummary->setText(rs("Summary"));
    d.txtWeb->setText(rs("Web", QStringLiteral("http://")));
    d.sbRating->setValue(ri("Rating"));
    d.sbRatingChange();
    d.txtTags->setText(rs("Tags"));
    // Replaces the constructor's sample heading even when the title is blank, a case in which
    // txtTitleChange returns without touching the label.
    d.lblTitle->setText(d.txtTitle->text());
    d.cboSeries->setCurrentText(rs("Series"));
    // A missing volume reads as 0 and shows as "#0" in the heading; -1 has to be stored for the
    // number to be left out.
    d.seVolume->setValue(ri("Volume"));
    d.seVolumeOf->setValue(ri("VolumeOf"));
    d.seReadingOrder->setValue(ri("ReadingOrder"));
    d.cboPublisher->setCurrentText(rs("Publisher"));
    d.cboImprint->setCurrentText(rs("Imprint"));
    d.txtStoryArc->setText(rs("StoryArc"));
    d.chkSeriesComplete->setChecked(rb("SeriesComplete"));
    d.cboGenre->setCurrentText(rs("Genre"));
    // Keeps a stored number within the three choices: 7 becomes 2 and -4 becomes 0. An index
    // outside the list would leave the combo with no choice, and -1 would then be saved.
    d.cboManga->setCurrentIndex(std::clamp(ri("Manga"), 0, 2));
    d.cboLanguage->setCurrentText(rs("Language", QStringLiteral("English")));
    d.chkBlackAndWhite->setChecked(rb("BlackAndWhite"));
    d.txtUniverse->setText(rs("Universe"));
    d.txtAuthor->setCurrentText(rs("Author"));
    // Run once more now that title, volume and author are all loaded. The signals alone may not do
    // it, since a value equal to the widget's present one emits nothing.
    d.txtTitleChange();
    d.txtPencilier->setText(rs("Pencilier"));
    d.txtInker->setText(rs("Inker"));
    d.txtColorArtist->setText(rs("ColorArtist"));
    d.txtLetterer->setText(rs("Letterer"));
    d.txtCoverArtist->setText(rs("CoverArtist"));
    d.txtEditor->setText(rs("Editor"));
    d.memCharacters->setPlainText(commaLines(rs("Characters")).join(QLatin1Char('\n')));
    d.txtMainCharacter->setText(rs("MainCharacter"));
    d.memTeams->setPlainText(commaLines(rs("Teams")).join(QLatin1Char('\n')));
    d.txtScanner->setText(rs("ScanInfo"));
    // Long texts live in sections beside the entry's own, one numbered item per line: for key "K1"
    // the long summary is in "K1_Summary". The short summary is the "Summary" key inside "K1"
    // itself.
    const auto readMemo = [&](QPlainTextEdit* m, const char* suffix) {
        QStringList lines;
        ini.ReadNumberedList(k + QString::fromLatin1(suffix), lines);
        m->setPlainText(lines.join(QLatin1Char('\n')));
    };
    readMemo(d.memSummary, "_Summary");
    readMemo(d.memNotes, "_Notes");
    readMemo(d.memReview, "_Review");

    // Cancel leaves before the first write call, so the entry keeps its stored values.
    if (services.ExecDialog(d) != QDialog::Accepted)
        return false;
    const auto ws = [&](const char* key, const QString& v) { ini.WriteString(k, QString::fromLatin1(key), v); };
    const auto wi = [&](const char* key, int v) { ini.WriteInteger(k, QString::fromLatin1(key), v); };
    const auto wb = [&](const char* key, bool v) { ini.WriteBool(k, QString::fromLatin1(key), v); };
    ws("Title", d.txtTitle->text());
    ws("Summary", d.txtSummary->text());
    ws("Web", d.txtWeb->text());
    wi("Rating", d.sbRating->value());
    // Upper-cased once more because tags loaded from the file or set by the tag editor did not
    // pass through the typing handler.
    ws("Tags", d.txtTags->text().toUpper());
    ws("Series", d.cboSeries->currentText());
    wi("Volume", d.seVolume->value());
    wi("VolumeOf", d.seVolumeOf->value());
    wi("ReadingOrder", d.seReadingOrder->value());
    ws("Publisher", d.cboPublisher->currentText());
    ws("Imprint", d.cboImprint->currentText());
    ws("StoryArc", d.txtStoryArc->text());
    wb("SeriesComplete", d.chkSeriesComplete->isChecked());
    ws("Genre", d.cboGenre->currentText());
    wi("Manga", d.cboManga->currentIndex());
    ws("Language", d.cboLanguage->currentText());
    wb("BlackAndWhite", d.chkBlackAndWhite->isChecked());
    ws("Universe", d.txtUniverse->text());
    ws("Author", d.txtAuthor->currentText());
    ws("Pencilier", d.txtPencilier->text());
    ws("Inker", d.txtInker->text());
    ws("ColorArtist", d.txtColorArtist->text());
    ws("Letterer", d.txtLetterer->text());
    ws("CoverArtist", d.txtCoverArtist->text());
    ws("Editor", d.txtEditor->text());
    // Stored in the comma form that the load splits again; blank lines in the memo are lost on the
    // way.
    ws("Characters", linesComma(d.memCharacters));
    ws("MainCharacter", d.txtMainCharacter->text());
    ws("Teams", linesComma(d.memTeams));
    ws("ScanInfo", d.txtScanner->text());
    // Splitting an empty text gives one empty string, not an empty list, so that case is cleared;
    // otherwise an empty memo would be saved as one blank line. Blank lines within or after other
    // text are kept.
    const auto writeMemo = [&](QPlainTextEdit* m, const char* suffix) {
        QStringList lines = m->toPlainText().split(QLatin1Char('\n'));
        if (lines.size() == 1 && lines[0].isEmpty())
            lines.clear();
        ini.WriteNumberedList(k + QString::fromLatin1(suffix), lines);
    };
    writeMemo(d.memSummary, "_Summary");
    writeMemo(d.memNotes, "_Notes");
    writeMemo(d.memReview, "_Review");
    // Stamped on every OK, whether or not a field was changed. CreatedDate is just displayed and
    // stays as it is.
    ws("ModifiedDate", QDateTime::currentDateTime().toString());
    ws("ModifiedBy", GetLoginUserName());
    // The outcome of the whole save hangs on this call. When it fails, the reason is shown and the
    // edits are dropped, since the dialog and the INI object end with this function.
    if (!ini.UpdateFile()) {
        services.Warn(ini.LastError());
        return false;
    }
    // A TComicLibrary that has loaded this file keeps its own copies of the entries and does not
    // notice the write; its ReloadEntry can read a single entry again.
    services.Inform(QStringLiteral("If the library file is open in another tab, you will need to reload the file!"));
    return true;
}
