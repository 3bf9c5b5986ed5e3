/*
 * Edits one section's properties, tags and notes, along with a small store of reusable featured
 * subjects. The caller fills the dialog with SetValues and, after OK, reads Values, Tags and
 * Notes; the dialog does not write to the collection. Suggestion lists and featured subjects go to
 * the shared main settings instead: the constructor reads the lists, LoadFeatured and SaveFeatured
 * exchange one subject's fields, and done stores the lists as the dialog ends. That last step runs
 * for OK and Cancel alike, so cancelling discards the section's edits but keeps newly typed
 * suggestions.
 */
#include "uDLGSectionProperties.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uDLGTagEdit.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uFileUtils.h"
#include "foundation/uHost.h"
#include "foundation/uSettings.h"
#include "uDLGProperties.h"

namespace {
const QString kCategoryMRU = QStringLiteral("CategoryMRU");
const QString kFeaturedMRU = QStringLiteral("FeaturedMRU");

// The list is cleaned on reading as well as on writing, so blanks or repeats already in the
// settings do not reach the drop-downs.
QStringList readList(const QString& section)
{
    QStringList l;
    MainSettings().ReadNumberedList(section, l);
    return CleanSuggestionList(l);
}

QStringList comboItems(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

QPlainTextEdit* oneLineMemo(QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m->setMaximumHeight(70);
    // setPlainText sends textChanged again, but the flattened text holds no line break, so the
    // second call ends at once. The cursor is put at the end because setPlainText resets it to the
    // start, which would make the next typed letter land in front.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] {
        const QString t = m->toPlainText();
        if (t.contains(QLatin1Char('\n'))) {
            QString flat = t;
            flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
            m->setPlainText(flat);
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

// Trimming makes "Name" and " Name " share one settings section, so loading and saving agree
// whatever blanks were typed around the name.
QString featuredSection(const QString& name) { return QStringLiteral("Featured_") + name.trimmed(); }
}  // namespace

// Flattens and trims before comparing, so entries that differ in outer blanks or letter case count
// as one and the first spelling is kept. "Cats ", "", "cats", "Dogs" gives "Cats", "Dogs".
QStringList CleanSuggestionList(const QStringList& list)
{
    QStringList out;
    for (const QString& raw : list) {
        const QString s = FlattenToOneLine(raw).trimmed();
        if (s.isEmpty())
            continue;
        bool dup = false;
        for (const QString& o : out)
            if (o.compare(s, Qt::CaseInsensitive) == 0) {
                dup = true;
                break;
            }
        if (!dup)
            out << s;
    }
    return out;
}

TfrmDLGSectionProperties::TfrmDLGSectionProperties(IHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmDLGSectionProperties"));
    setWindowTitle(QStringLiteral("Collection :: Section Properties"));
    resize(560, 420);
    auto* outer = new QVBoxLayout(this);
    pcPages = new QTabWidget(this);
    outer->addWidget(pcPages, 1);

    auto* general = new QWidget(pcPages);
    auto* gf = new QFormLayout(general);
    edtTitle = new QLineEdit(general);
    edtTitle->setReadOnly(true);
    edtAuthor = new QLineEdit(general);
    edtSummary = new QLineEdit(general);
    cboCategory = new QComboBox(general);
    cboSubCategory = new QComboBox(general);
    // Both drop-downs are editable: the lists offer earlier entries, and a new category can simply
    // be typed. done adds it to the suggestions.
    for (QComboBox* c : {cboCategory, cboSubCategory})
        c->setEditable(true);
    lblRating = new QLabel(QStringLiteral("Rating (0) : "), general);
    tbRating = new QSlider(Qt::Horizontal, general);
    tbRating->setRange(0, 10);
    connect(tbRating, &QSlider::valueChanged, this,
            [this](int v) { lblRating->setText(QStringLiteral("Rating (%1) : ").arg(v)); });
    edtTags = new QLineEdit(general);
    edtTags->setToolTip(QStringLiteral("Enter tags, or use editor button"));
    // Reacts to typing only, since setText does not send textEdited. The cursor position is put
    // back because setText moves it to the end.
    connect(edtTags, &QLineEdit::textEdited, edtTags, [this](const QString& t) {
        const int pos = edtTags->cursorPosition();
        edtTags->setText(t.toUpper());
        edtTags->setCursorPosition(pos);
    });
    auto* btnTags = new QToolButton(general);
    btnTags->setText(QStringLiteral("..."));
    btnTags->setToolTip(QStringLiteral("Click to invoke tag editor"));
    connect(btnTags, &QToolButton::clicked, this, [this] { edtTags->setText(EditTags(edtTags->text()).toUpper()); });
    auto* tagRow = new QWidget(general);
    auto* th = new QHBoxLayout(tagRow);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(edtTags, 1);
    th->addWidget(btnTags);
    edtCopyright = new QLineEdit(general);
    gf->addRow(QStringLiteral("Title (Read Only) : "), edtTitle);
    gf->addRow(QStringLiteral("Author : "), edtAuthor);
    gf->addRow(QStringLiteral("Summary : "), edtSummary);
    gf->addRow(QStringLiteral("Category : "), cboCategory);
    gf->addRow(QStringLiteral("Sub-Category : "), cboSubCategory);
    gf->addRow(lblRating, tbRating);
    gf->addRow(QStringLiteral("Tags : "), tagRow);
    gf->addRow(QStringLiteral("Copyright : "), edtCopyright);
    pcPages->addTab(general, QStringLiteral("General"));

    auto* featured = new QWidget(pcPages);
    auto* ff = new QFormLayout(featured);
    cboFeatured = new QComboBox(featured);
    cboFeatured->setEditable(true);
    auto* btnLoad = new QPushButton(QStringLiteral("Load"), featured);
    auto* btnSave = new QPushButton(QStringLiteral("Save"), featured);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmDLGSectionProperties::LoadFeatured);
    connect(btnSave, &QPushButton::clicked, this, &TfrmDLGSectionProperties::SaveFeatured);
    // activated reports a choice made by the user, not setCurrentText. SetValues can therefore
    // fill in the section's own subject without its URL, e-mail, description and bio being
    // replaced by the saved ones.
    connect(cboFeatured, &QComboBox::activated, this, &TfrmDLGSectionProperties::LoadFeatured);
    auto* featRow = new QWidget(featured);
    auto* fh = new QHBoxLayout(featRow);
    fh->setContentsMargins(0, 0, 0, 0);
    fh->addWidget(cboFeatured, 1);
    fh->addWidget(btnLoad);
    fh->addWidget(btnSave);
    edtURL = new QLineEdit(featured);
    edtEMail = new QLineEdit(featured);
    auto* btnURL = new QToolButton(featured);
    btnURL->setIcon(QIcon::fromTheme(QStringLiteral("internet-web-browser")));
    connect(btnURL, &QToolButton::clicked, this, [this] { OpenWebLink(edtURL->text()); });
    auto* btnMail = new QToolButton(featured);
    btnMail->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
    connect(btnMail, &QToolButton::clicked, this, [this] { OpenMailLink(edtEMail->text()); });
    // Puts an edit and its button on one line. The Associated page uses it too: addRow there makes
    // the returned widget a child of that page, so creating it under the Featured page does no
    // harm.
    auto row = [featured](QWidget* e, QWidget* b) {
        auto* w = new QWidget(featured);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e, 1);
        h->addWidget(b);
        return w;
    };
    memDesc = oneLineMemo(featured);
    memBio = oneLineMemo(featured);
    ff->addRow(QStringLiteral("Featured Subject : "), featRow);
    ff->addRow(QStringLiteral("URL : "), row(edtURL, btnURL));
    ff->addRow(QStringLiteral("E-Mail : "), row(edtEMail, btnMail));
    ff->addRow(QStringLiteral("Short Description : "), memDesc);
    ff->addRow(QStringLiteral("Short Bio : "), memBio);
    pcPages->addTab(featured, QStringLiteral("Featured"));

    auto* assoc = new QWidget(pcPages);
    auto* af = new QFormLayout(assoc);
    edtAssociated = new QLineEdit(assoc);
    auto* btnDir = new QToolButton(assoc);
    btnDir->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    connect(btnDir, &QToolButton::clicked, this, [this] {
        const QString d = m_host.ChooseFolder(QStringLiteral("Asssociated Directory"), edtAssociated->text());
        // An empty result means that no folder was chosen, and the present one is kept.
        if (!d.isEmpty())
            edtAssociated->setText(EnsureTrailingBackslash(d));
    });
    af->addRow(QStringLiteral("Asssociated Directory : "), row(edtAssociated, btnDir));
    pcPages->addTab(assoc, QStringLiteral("Associated"));

    memNotes = new QPlainTextEdit(pcPages);
    memNotes->setTabChangesFocus(false);
    pcPages->addTab(memNotes, QStringLiteral("Notes"));
    pcPages->setCurrentIndex(0);

    // Categories and sub-categories draw on one list, so a name typed in either box is later
    // suggested in both.
    const QStringList cats = readList(kCategoryMRU);
    // Filling an empty drop-down selects its first item. SetValues later replaces that text, also
    // with an empty one, so it has to run after the lists are filled.
    cboCategory->addItems(cats);
    cboSubCategory->addItems(cats);
    cboFeatured->addItems(readList(kFeaturedMRU));
    outer->addWidget(MakeOkCancelPanel(this));
}

void TfrmDLGSectionProperties::SetValues(const QString& title, const recSectionProperties& p, const QString& tags,
                                         const QStringList& notes)
{
    edtTitle->setText(title);
    edtAuthor->setText(p.Author);
    edtSummary->setText(p.Summary);
    cboCategory->setCurrentText(p.Category);
    cboSubCategory->setCurrentText(p.SubCategory);
    tbRating->setValue(p.Rating);
    // Set by hand because the slider sends valueChanged only on a change. A slider already at 0
    // that is given 0 sends nothing.
    lblRating->setText(QStringLiteral("Rating (%1) : ").arg(p.Rating));
    cboFeatured->setCurrentText(p.Featured);
    edtURL->setText(p.URL);
    edtEMail->setText(p.Email);
    memDesc->setPlainText(p.Desc);
    memBio->setPlainText(p.Bio);
    edtAssociated->setText(p.AssociatedDir);
    edtCopyright->setText(p.Copyright);
    edtTags->setText(tags);
    memNotes->setPlainText(notes.join(QLatin1Char('\n')));
}

recSectionProperties TfrmDLGSectionProperties::Values() const
{
    // Starts from a fresh record, so the result holds just what the controls show. Tags and notes
    // travel separately, through Tags and Notes.
    recSectionProperties p;
    p.Author = edtAuthor->text();
    p.Summary = edtSummary->text();
    p.Category = cboCategory->currentText();
    p.SubCategory = cboSubCategory->currentText();
    p.Rating = tbRating->value();
    p.Featured = cboFeatured->currentText();
    p.URL = edtURL->text();
    p.Email = edtEMail->text();
    // The memos flatten their text while it is edited; flattening again here guarantees one line
    // for values stored as single entries.
    p.Desc = FlattenToOneLine(memDesc->toPlainText());
    p.Bio = FlattenToOneLine(memBio->toPlainText());
    p.AssociatedDir = edtAssociated->text();
    p.Copyright = edtCopyright->text();
    return p;
}

QString TfrmDLGSectionProperties::Tags() const { return edtTags->text().toUpper(); }

QStringList TfrmDLGSectionProperties::Notes() const
{
    const QString t = memNotes->toPlainText();
    // An empty memo gives an empty list, where split alone would give one empty line.
    return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
}

void TfrmDLGSectionProperties::LoadFeatured()
{
    const QString name = cboFeatured->currentText();
    if (name.trimmed().isEmpty())
        return;
    const TBigIniFile& ini = MainSettings();
    edtURL->setText(ini.ReadString(featuredSection(name), QStringLiteral("URL"), QStringLiteral("http://")));
    edtEMail->setText(ini.ReadString(featuredSection(name), QStringLiteral("EMail"), QString()));
    memDesc->setPlainText(ini.ReadString(featuredSection(name), QStringLiteral("Desc"), QString()));
    memBio->setPlainText(ini.ReadString(featuredSection(name), QStringLiteral("Bio"), QString()));
}

void TfrmDLGSectionProperties::SaveFeatured()
{
    const QString name = cboFeatured->currentText();
    if (name.trimmed().isEmpty()) {
        m_host.Warn(QStringLiteral("No Featured Subject to Save!"));
        return;
    }
    // A name that cannot serve as a settings section stops here, before any of the four values is
    // written, so no partial subject is left behind.
    if (!IsStorableSectionName(featuredSection(name)))
        return;
    TBigIniFile& ini = MainSettings();
    ini.WriteString(featuredSection(name), QStringLiteral("URL"), FlattenToOneLine(edtURL->text()));
    ini.WriteString(featuredSection(name), QStringLiteral("EMail"), FlattenToOneLine(edtEMail->text()));
    ini.WriteString(featuredSection(name), QStringLiteral("Desc"), FlattenToOneLine(memDesc->toPlainText()));
    ini.WriteString(featuredSection(name), QStringLiteral("Bio"), FlattenToOneLine(memBio->toPlainText()));
    // Called once after the four writes, so the change is announced with the subject complete.
    MainSettingsChanged();
    m_host.Inform(name.trimmed() + QStringLiteral("\n\rSaved to configuration."));
}

// QDialog sends both accept and reject through done, which makes this the one place that sees the
// dialog end either way.
void TfrmDLGSectionProperties::done(int r)
{
    QStringList cats = comboItems(cboCategory);
    // The current texts go after the existing items, and CleanSuggestionList keeps the first
    // spelling. With "Cats", "Dogs" in the list, category "cats" and sub-category "Birds", the
    // stored list is "Cats", "Dogs", "Birds".
    cats << cboCategory->currentText() << cboSubCategory->currentText();
    QStringList featured = comboItems(cboFeatured);
    featured << cboFeatured->currentText();
    TBigIniFile& ini = MainSettings();
    ini.WriteNumberedList(kCategoryMRU, CleanSuggestionList(cats));
    ini.WriteNumberedList(kFeaturedMRU, CleanSuggestionList(featured));
    MainSettingsChanged();
    // Asked while the dialog is still open, so the fields can be read and the question appears
    // over it. With a blank subject there is nothing to store and no question.
    if (!cboFeatured->currentText().trimmed().isEmpty()
        && m_host.Ask(QStringLiteral("Save Featured Subject Details?")) == mrYes) {
        const QString name = cboFeatured->currentText();
        if (IsStorableSectionName(featuredSection(name))) {
            ini.WriteString(featuredSection(name), QStringLiteral("URL"), FlattenToOneLine(edtURL->text()));
            ini.WriteString(featuredSection(name), QStringLiteral("EMail"), FlattenToOneLine(edtEMail->text()));
            ini.WriteString(featuredSection(name), QStringLiteral("Desc"), FlattenToOneLine(memDesc->toPlainText()));
            ini.WriteString(featuredSection(name), QStringLiteral("Bio"), FlattenToOneLine(memBio->toPlainText()));
            MainSettingsChanged();
        }
    }
    // Comes last because the base class ends the dialog and passes the result code on to the
    // caller.
    QDialog::done(r);
}
