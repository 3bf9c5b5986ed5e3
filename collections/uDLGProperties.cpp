/*
 * Shows a collection's properties on four stacked pages and hands the edited record back for
 * saving. ShowCollectionProperties is the way in: it gathers record, notes and license from the
 * document, fills the dialog through SetRecord, runs it through the host and on OK passes Record
 * to ApplyProperties. The dialog does not touch the document itself; it keeps the record it was
 * given and lays the edited fields over it. Typed web and mail links are checked first and then
 * leave through one replaceable function, OpenExternalLink.
 */
#include "uDLGProperties.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/uAtomicWrite.h"
#include "foundation/uDLGTagEdit.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uHost.h"
#include "uCollectionDocument.h"

std::function<void(const QUrl&)> OpenExternalLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };

bool OpenWebLink(const QString& text)
{
    // Tolerant parsing accepts small typing slips, but the scheme must still be written out: a
    // bare host name parses as a relative path with an empty scheme and is refused by the test
    // below. An address with a scheme but no host is refused as well.
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    OpenExternalLink(url);
    return true;
}

bool OpenMailLink(const QString& address)
{
    const QString a = address.trimmed();
    if (!a.contains(QLatin1Char('@')))
        return false;
    QUrl url;
    // The address is set as the path of a mailto URL instead of being parsed from text, so a "?"
    // typed in it is encoded as part of the address and does not start a query.
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(a);
    if (!url.isValid())
        return false;
    OpenExternalLink(url);
    return true;
}

namespace {
QLineEdit* upperEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    // textEdited is sent for typing but not for setText, so the handler does not call itself.
    // setText moves the cursor to the end, hence the saved position; without it, typing in the
    // middle of the text would jump.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    return e;
}

QWidget* withButton(QWidget* parent, QWidget* edit, QToolButton* button)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    // The layout makes both widgets children of the new row widget, whatever parent they were
    // created with. Stretch 1 gives the spare width to the edit, and the button keeps its own
    // size.
    h->addWidget(edit, 1);
    h->addWidget(button);
    return w;
}

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& icon)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(QIcon::fromTheme(icon));
    return b;
}
}  // namespace

TfrmDLGProperties::TfrmDLGProperties(IHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmDLGProperties"));
    setWindowTitle(QStringLiteral("Collection Properties"));
    resize(640, 420);
    auto* outer = new QVBoxLayout(this);
    auto* header = new QLabel(QStringLiteral("Collection Properties"), this);
    QFont f = header->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    header->setFont(f);
    outer->addWidget(header);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    tvSelector = new QTreeWidget(this);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setRootIsDecorated(false);
    tvSelector->setMaximumWidth(150);
    // Icons and node names are paired by index, so the two lists must keep the same length and
    // order.
    const char* icons[] = {"document-properties", "text-x-generic", "text-x-copying", "x-office-calendar"};
    const QStringList nodes{QStringLiteral("General"), QStringLiteral("Notes"), QStringLiteral("License"), QStringLiteral("Dates")};
    for (int i = 0; i < nodes.size(); ++i)
        (new QTreeWidgetItem(tvSelector, QStringList{nodes[i]}))->setIcon(0, QIcon::fromTheme(QString::fromLatin1(icons[i])));
    body->addWidget(tvSelector);
    nbPages = new QStackedWidget(this);
    body->addWidget(nbPages, 1);

    auto* general = new QWidget(nbPages);
    auto* form = new QFormLayout(general);
    edtName = new QLineEdit(general);
    edtName->setToolTip(QStringLiteral("Enter the name here"));
    edtAuthor = new QLineEdit(general);
    edtAuthor->setToolTip(QStringLiteral("Enter author name here"));
    edtEMail = new QLineEdit(general);
    edtEMail->setToolTip(QStringLiteral("Enter contact e-mail address here"));
    edtWebsite = new QLineEdit(general);
    edtWebsite->setToolTip(QStringLiteral("Enter contact WWW link here (Include http(s))"));
    edtCopyright = new QLineEdit(general);
    edtCopyright->setToolTip(QStringLiteral("Enter the copyright (if applicable) here"));
    edtTags = upperEdit(general);
    edtTags->setToolTip(QStringLiteral("Comma Seperated Values"));
    chkNSFW = new QCheckBox(QStringLiteral("Contains Adult Content ? "), general);
    edtID = new QLineEdit(general);
    edtID->setReadOnly(true);
    edtID->setEnabled(false);
    auto* btnMail = toolButton(general, QStringLiteral("Mail"), QStringLiteral("mail-send"));
    auto* btnWeb = toolButton(general, QStringLiteral("Open"), QStringLiteral("internet-web-browser"));
    auto* btnTags = toolButton(general, QStringLiteral("Tags"), QStringLiteral("tag"));
    connect(btnMail, &QToolButton::clicked, this, [this] { OpenMailLink(edtEMail->text()); });
    connect(btnWeb, &QToolButton::clicked, this, [this] { OpenWebLink(edtWebsite->text()); });
    connect(btnTags, &QToolButton::clicked, this, [this] { edtTags->setText(EditTags(edtTags->text()).toUpper()); });
    form->addRow(QStringLiteral("Name : "), edtName);
    form->addRow(QStringLiteral("Author : "), edtAuthor);
    form->addRow(QStringLiteral("E-Mail : "), withButton(general, edtEMail, btnMail));
    form->addRow(QStringLiteral("Website : "), withButton(general, edtWebsite, btnWeb));
    form->addRow(QStringLiteral("Copyright : "), edtCopyright);
    form->addRow(QStringLiteral("Tags : "), withButton(general, edtTags, btnTags));
    form->addRow(QStringLiteral("NSFW : "), chkNSFW);
    form->addRow(QStringLiteral("ID : "), edtID);
    nbPages->addWidget(general);
    nbPages->addWidget(memoPage(memNotes, QStringLiteral("This will clear the notes, are you sure?")));
    nbPages->addWidget(memoPage(memLicense, QStringLiteral("This will clear the License, are you sure?")));
    auto* dates = new QWidget(nbPages);
    auto* df = new QFormLayout(dates);
    // The loop runs over the addresses of the member pointers, so one body creates the three date
    // fields and stores them in the dialog.
    for (QDateEdit** d : {&dtCreated, &dtModified, &dtPublished}) {
        *d = new QDateEdit(dates);
        (*d)->setReadOnly(true);
        (*d)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    df->addRow(QStringLiteral("Created : "), dtCreated);
    df->addRow(QStringLiteral("Modified : "), dtModified);
    df->addRow(QStringLiteral("Published : "), dtPublished);
    nbPages->addWidget(dates);
    // The row of the selected node is used directly as the page index. Pages must therefore be
    // added to nbPages in the order of the node names: General 0, Notes 1, License 2, Dates 3.
    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item)
            nbPages->setCurrentIndex(tvSelector->indexOfTopLevelItem(item));
    });
    // Selected after the signal is connected, so the first node goes through the same page switch
    // as a later click.
    tvSelector->setCurrentItem(tvSelector->topLevelItem(0));
    outer->addWidget(MakeOkCancelPanel(this));
}

// Builds one text page with its New, Open and Save As buttons and returns it for the stack. The
// editor comes back through the memo reference, which lets one method fill both memNotes and
// memLicense.
QWidget* TfrmDLGProperties::memoPage(QPlainTextEdit*& memo, const QString& clearQuestion)
{
    auto* page = new QWidget(nbPages);
    auto* v = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    auto* btnNew = new QPushButton(QStringLiteral("New"), page);
    auto* btnOpen = new QPushButton(QStringLiteral("Open"), page);
    auto* btnSave = new QPushButton(QStringLiteral("Save As"), page);
    bar->addWidget(btnNew);
    bar->addWidget(btnOpen);
    bar->addWidget(btnSave);
    bar->addStretch(1);
    v->addLayout(bar);
    memo = new QPlainTextEdit(page);
    memo->setTabChangesFocus(false);
    v->addWidget(memo, 1);
    // The button handlers outlive this call, so they capture the editor's pointer by value and not
    // the reference parameter.
    QPlainTextEdit* m = memo;
    connect(btnNew, &QPushButton::clicked, this, [this, m, clearQuestion] {
        if (m_host.Ask(clearQuestion) == mrYes)
            m->clear();
    });
    connect(btnOpen, &QPushButton::clicked, this, [this, m] {
        const QString f = m_host.ChooseOpenFile(QStringLiteral("Import Existing Text File"), QStringLiteral("Text Files|*.txt"), QString());
        QFile file(f);
        // A cancelled choice or a file that cannot be opened leaves the present text alone. The
        // bytes are read as UTF-8, matching the export below.
        if (!f.isEmpty() && file.open(QIODevice::ReadOnly))
            m->setPlainText(QString::fromUtf8(file.readAll()));
    });
    connect(btnSave, &QPushButton::clicked, this, [this, m] {
        QString f = m_host.ChooseSaveFile(QStringLiteral("Export to Text File"), QStringLiteral("Text Files|*.txt"), QString(), true);
        if (f.isEmpty())
            return;
        // A name typed without a suffix gets one: "notes" becomes "notes.txt", while "notes.md"
        // stays as typed.
        if (QFileInfo(f).suffix().isEmpty())
            f += QStringLiteral(".txt");
        const WriteResult w = WriteFileAtomic(f, m->toPlainText().toUtf8());
        if (!w.ok())
            m_host.Warn(w.message);
    });
    return page;
}

void TfrmDLGProperties::SetRecord(const recCollectionProperties& p)
{
    // The whole record is kept because Record starts from it. Fields that cannot be edited here,
    // such as the GUID and the dates, survive the round trip that way.
    m_record = p;
    edtID->setText(p.GUID);
    edtName->setText(p.Title);
    edtAuthor->setText(p.Author);
    edtEMail->setText(p.EMail);
    edtWebsite->setText(p.Website);
    edtCopyright->setText(p.Copyright);
    edtTags->setText(p.Tags);
    chkNSFW->setChecked(p.NSFW);
    dtCreated->setDate(p.CreatedOn);
    dtModified->setDate(p.ModifiedOn);
    dtPublished->setDate(p.PublishedOn);
    memNotes->setPlainText(p.Notes.join(QLatin1Char('\n')));
    memLicense->setPlainText(p.License.join(QLatin1Char('\n')));
}

recCollectionProperties TfrmDLGProperties::Record() const
{
    recCollectionProperties r = m_record;
    r.Title = edtName->text();
    r.Author = edtAuthor->text();
    r.EMail = edtEMail->text();
    r.Website = edtWebsite->text();
    r.Copyright = edtCopyright->text();
    r.Tags = edtTags->text().toUpper();
    r.NSFW = chkNSFW->isChecked();
    const QString notes = memNotes->toPlainText(), license = memLicense->toPlainText();
    // Splitting an empty string would give a list holding one empty line, so empty text is turned
    // into an empty list by hand. Blank lines inside the text are kept: "a", a blank line and "b"
    // give three entries.
    r.Notes = notes.isEmpty() ? QStringList() : notes.split(QLatin1Char('\n'));
    r.License = license.isEmpty() ? QStringList() : license.split(QLatin1Char('\n'));
    return r;
}

recCollectionProperties ShowCollectionProperties(IHost& host, TCollectionDocument& doc, const QString& caption)
{
    recCollectionProperties p = doc.Properties();
    // An untitled collection is offered its file name without the last suffix:
    // "my.set.pzCollection" proposes "my.set". The proposal reaches the document on OK; on Cancel
    // the document's own properties are returned.
    if (p.Title.isEmpty())
        p.Title = QFileInfo(doc.FileName()).completeBaseName();
    p.Notes = doc.Notes();
    p.License = doc.License();
    TfrmDLGProperties dlg(host, host.ParentWidget());
    if (!caption.isEmpty())
        dlg.setWindowTitle(caption);
    dlg.SetRecord(p);
    if (host.ExecDialog(dlg) != mrOK)
        return doc.Properties();
    const WriteResult w = doc.ApplyProperties(dlg.Record());
    if (!w.ok())
        host.Warn(w.message);
    // Read again from the document instead of from the dialog, so the caller gets what the
    // document holds even when the write failed.
    return doc.Properties();
}
