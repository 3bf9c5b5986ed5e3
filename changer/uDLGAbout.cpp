/*
 * Builds the About dialog, in which a tree entry selects the stacked page with the same index, and
 * runs the update check. A check starts from the first showEvent or from the button:
 * SpeedButton3Click works out the address and starts m_download, whose finished signal leads to
 * onDownloaded and, on success, to ShowUpdate. ShowUpdate fills the text fields, and the download
 * buttons later read their addresses back from those fields. Web links and those buttons go
 * through openWebAddress, while the feedback button opens its mail address directly.
 */
#include "uDLGAbout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uBigIni.h"
#include "foundation/uFileUtils.h"
#include "foundation/uVersionInfo.h"

#ifndef MURL_UPDATE_BASE_URL
// A value defined by the build takes precedence over this one. UpdateBaseAddress uses it as the
// default when the INI key is absent.
#define MURL_UPDATE_BASE_URL ""
#endif

namespace murl {

namespace {
// Other pages append paths such as "/donate" to this, so it must not end in a slash.
const QString kSite = QStringLiteral("https://tamrindo.example.org");
const QString kFeedbackMail = QStringLiteral("feedback@tamrindo.example.org");

// Text that IsWebAddress rejects is ignored without a message. Addresses also arrive from the
// downloaded update description, so the test sits here, where both the link labels and the update
// buttons pass.
void openWebAddress(const QString& address)
{
    if (IsWebAddress(address))
        QDesktopServices::openUrl(QUrl(address.trimmed()));
}

// A link label turns bold and italic while the mouse is over it.
class TLinkHover : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            // The cast relies on this filter being installed on QLabel objects only, as link()
            // does.
            auto* label = static_cast<QLabel*>(watched);
            QFont f = label->font();
            f.setBold(event->type() == QEvent::Enter);
            f.setItalic(event->type() == QEvent::Enter);
            label->setFont(f);
        }
        // The event is passed on, so the label still does its own enter and leave handling.
        return false;
    }
};

// Builds the label as rich text, so the address and caption are escaped first; a quote or "<" in
// either would otherwise break the anchor. The label does not open links by itself: a click emits
// linkActivated, which is sent to openWebAddress. The hover filter is a child of the label and is
// deleted with it.
QLabel* link(const QString& caption, const QString& address, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), caption.toHtmlEscaped()), parent);
    l->setToolTip(address);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    l->installEventFilter(new TLinkHover(l));
    QObject::connect(l, &QLabel::linkActivated, parent, [](const QString& a) { openWebAddress(a); });
    return l;
}

QWidget* textPage(const QString& text, const QList<QPair<QString, QString>>& links, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* l = new QVBoxLayout(page);
    auto* label = new QLabel(text, page);
    label->setWordWrap(true);
    l->addWidget(label);
    for (const auto& [caption, address] : links)
        l->addWidget(link(caption, address, page));
    // The stretch takes up the spare height, which keeps the text and links together at the top of
    // the page.
    l->addStretch(1);
    return page;
}
}  // namespace

QString UpdateBaseAddress(const QString& configFile)
{
    // A path that is not an existing file is not handed to the INI reader. The result is trimmed,
    // so blanks around the stored address do no harm.
    TBigIniFile ini(QFileInfo(configFile).isFile() ? configFile : QString());
    return ini.ReadString(QStringLiteral("Murafin"), QStringLiteral("UpdateURL"), QStringLiteral(MURL_UPDATE_BASE_URL))
        .trimmed();
}

// The fixed part of the subject is already percent-encoded, so only the user's text goes through
// UrlEncode. Without that, a subject such as "A&B" would end at the ampersand and the rest would
// be taken for another mail field.
QString FeedbackAddress(const QString& subject, const QString& message)
{
    return QStringLiteral("mailto:") + kFeedbackMail + QStringLiteral("?subject=Murafin%20Feedback_")
        + UrlEncode(subject, false) + QStringLiteral("&body=") + UrlEncode(message, false);
}

TfrmDLGAbout::TfrmDLGAbout(const QString& configFile, QWidget* parent) : QDialog(parent), m_configFile(configFile)
{
    // The version is read from the running executable; the same text serves the window title, the
    // details table and the update comparison.
    const TVersionInfo info(QApplication::applicationFilePath());
    const QString version = info.FileVersionText();
    setWindowTitle(QStringLiteral("About Murafin ") + version);

    auto* root = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    root->addLayout(body, 1);
    tvAbout = new QTreeWidget(this);
    tvAbout->setHeaderHidden(true);
    tvAbout->setRootIsDecorated(false);
    tvAbout->setMaximumWidth(190);
    body->addWidget(tvAbout);
    nbAbout = new QStackedWidget(this);
    body->addWidget(nbAbout, 1);

    // The position of a name here is the index of its page. A new entry needs its
    // nbAbout->addWidget call at the same place in the order below, or the later entries would
    // open the wrong pages.
    const QStringList nodes{QStringLiteral("About Murafin"), QStringLiteral("Application Details"), QStringLiteral("With Thanks"),
                            QStringLiteral("Feedback"), QStringLiteral("Links"), QStringLiteral("Updates"),
                            QStringLiteral("Tamrindo"), QStringLiteral("Other Software"), QStringLiteral("Donations")};
    for (const QString& n : nodes)
        tvAbout->addTopLevelItem(new QTreeWidgetItem(QStringList{n}));

    // 0: the program.
    nbAbout->addWidget(textPage(QStringLiteral("Murafin lives in the notification area and changes the desktop "
                                               "wallpaper on a timer, from an image list, a collection, a folder "
                                               "or a wallpaper list."),
                                {{QStringLiteral("Tamrindo on the web"), kSite}}, nbAbout));
    // 1: details.
    vlApp = new QTableWidget(7, 2, nbAbout);
    vlApp->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    vlApp->verticalHeader()->hide();
    vlApp->horizontalHeader()->setStretchLastSection(true);
    const QStringList keys{QStringLiteral("Version="), QStringLiteral("Product Version="), QStringLiteral("Description="),
                           QStringLiteral("Comments="), QStringLiteral("Copyright="), QStringLiteral("Current Username="),
                           QStringLiteral("Computer Name=")};
    // Matches keys entry by entry, and the table is created with seven rows for them; a new
    // property needs a key, a value and a larger row count.
    const QStringList values{version, info.GetString(QStringLiteral("ProductVersion")),
                             info.GetString(QStringLiteral("FileDescription")), info.GetString(QStringLiteral("Comments")),
                             info.GetString(QStringLiteral("LegalCopyright")), GetLoginUserName(), GetComputerNameText()};
    for (int i = 0; i < keys.size(); ++i) {
        vlApp->setItem(i, 0, new QTableWidgetItem(keys.at(i)));
        vlApp->setItem(i, 1, new QTableWidgetItem(values.at(i)));
    }
    vlApp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vlApp->setWordWrap(false);
    // Sizes are measured from the cell contents, so this has to follow the filling loop.
    vlApp->resizeColumnToContents(0);
    vlApp->resizeRowsToContents();
    nbAbout->addWidget(vlApp);
    // 2: thanks.
    nbAbout->addWidget(textPage(QStringLiteral("Built with Qt, libwebp, libavif, exiv2 and libarchive."),
                                {{QStringLiteral("Qt"), QStringLiteral("https://www.qt.io")}}, nbAbout));
    // 3: feedback.
    auto* feedback = new QWidget(nbAbout);
    auto* ff = new QFormLayout(feedback);
    txtFeedbackSubject = new QLineEdit(feedback);
    txtFeedbackSubject->setPlaceholderText(QStringLiteral("Enter your additional subject here"));
    txtFeedbackSubject->setToolTip(txtFeedbackSubject->placeholderText());
    ff->addRow(QStringLiteral("Subject : "), txtFeedbackSubject);
    memMessage = new QPlainTextEdit(feedback);
    ff->addRow(memMessage);
    SpeedButton1 = new QPushButton(QStringLiteral("Send Message using default E-Mail handler"), feedback);
    ff->addRow(SpeedButton1);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        // FeedbackAddress has already encoded the text, so the address is parsed strictly instead
        // of letting Qt repair it.
        QDesktopServices::openUrl(QUrl(FeedbackAddress(txtFeedbackSubject->text(), memMessage->toPlainText()),
                                       QUrl::StrictMode));
    });
    nbAbout->addWidget(feedback);
    // 4: links.
    nbAbout->addWidget(textPage(QString(), {{QStringLiteral("Tamrindo"), kSite}}, nbAbout));
    // 5: updates.
    auto* updates = new QWidget(nbAbout);
    auto* uf = new QFormLayout(updates);
    // This text lasts only until the end of the constructor, where the program's version replaces
    // it. The Internet Version field below keeps its starting text until ShowUpdate accepts a
    // version.
    txtCurrentVersion = new QLineEdit(QStringLiteral("1.0.0.0"), updates);
    txtCurrentVersion->setReadOnly(true);
    uf->addRow(QStringLiteral("Current Version : "), txtCurrentVersion);
    txtInternetVersion = new QLineEdit(QStringLiteral("1.0.0.0"), updates);
    txtInternetVersion->setReadOnly(true);
    uf->addRow(QStringLiteral("Internet Version : "), txtInternetVersion);
    memReleaseNotes = new QPlainTextEdit(updates);
    memReleaseNotes->setReadOnly(true);
    uf->addRow(memReleaseNotes);
    lblUpdateStatus = new QLabel(updates);
    lblUpdateStatus->setWordWrap(true);
    uf->addRow(lblUpdateStatus);
    SpeedButton3 = new QPushButton(QStringLiteral("Check for New Version"), updates);
    btnDownload = new QPushButton(QStringLiteral("Go to Download Page  "), updates);
    // The three address buttons start disabled because their fields are still empty; ShowUpdate
    // enables them once it has a web address for them.
    btnDownload->setEnabled(false);
    auto* ub = new QHBoxLayout;
    ub->addWidget(SpeedButton3);
    ub->addWidget(btnDownload);
    uf->addRow(ub);
    txtDownloadURL = new QLineEdit(updates);
    txtDownloadURL->setReadOnly(true);
    btnDirectDownload = new QPushButton(QStringLiteral("Download"), updates);
    btnDirectDownload->setEnabled(false);
    auto* dl = new QHBoxLayout;
    dl->addWidget(txtDownloadURL, 1);
    dl->addWidget(btnDirectDownload);
    uf->addRow(QStringLiteral("Download : "), dl);
    txtAppURL = new QLineEdit(updates);
    txtAppURL->setReadOnly(true);
    btnAppURL = new QPushButton(QStringLiteral("Open"), updates);
    btnAppURL->setEnabled(false);
    auto* al = new QHBoxLayout;
    al->addWidget(txtAppURL, 1);
    al->addWidget(btnAppURL);
    uf->addRow(QStringLiteral("Home Page : "), al);
    nbAbout->addWidget(updates);
    connect(SpeedButton3, &QPushButton::clicked, this, &TfrmDLGAbout::SpeedButton3Click);
    // This button and btnAppURL open the same address; they differ in when ShowUpdate enables
    // them. The lambdas read the field at the time of the click, so they use the result of the
    // latest check.
    connect(btnDownload, &QPushButton::clicked, this, [this] { openWebAddress(txtAppURL->text()); });
    connect(btnAppURL, &QPushButton::clicked, this, [this] { openWebAddress(txtAppURL->text()); });
    connect(btnDirectDownload, &QPushButton::clicked, this, [this] { openWebAddress(txtDownloadURL->text()); });
    // 6-8: the maker, other software, donations.
    nbAbout->addWidget(textPage(QStringLiteral("Tamrindo makes small tools for people with many pictures."),
                                {{QStringLiteral("Web site"), kSite}}, nbAbout));
    nbAbout->addWidget(textPage(QStringLiteral("Vistrel: the image browser and collector that shares its data with Murafin."),
                                {{QStringLiteral("Vistrel"), kSite + QStringLiteral("/vistrel")}}, nbAbout));
    nbAbout->addWidget(textPage(QStringLiteral("Donations keep the programs free."),
                                {{QStringLiteral("Donate"), kSite + QStringLiteral("/donate")}}, nbAbout));

    connect(tvAbout, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Qt reports a null item when the tree loses its current entry; the page then stays as it
        // is.
        if (item)
            nbAbout->setCurrentIndex(tvAbout->indexOfTopLevelItem(item));
    });
    connect(&m_download, &TMemoryDownload::finished, this, &TfrmDLGAbout::onDownloaded);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // ShowUpdate compares against the text of this field, so it must hold the real version before
    // the first check, which starts when the dialog is shown.
    txtCurrentVersion->setText(version);
    tvAbout->setCurrentItem(tvAbout->topLevelItem(0));
    nbAbout->setCurrentIndex(0);
    resize(620, 420);
}

void TfrmDLGAbout::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_checkOnShow) {
        // Cleared before the check starts, so hiding and showing the dialog again does not start
        // another one.
        m_checkOnShow = false;
        SpeedButton3Click();
    }
}

void TfrmDLGAbout::SpeedButton3Click()
{
    // Allows one download at a time, also when the method is called from code and not through the
    // button.
    if (m_download.Running())
        return;
    const QString address = UpdateFileAddress(UpdateBaseAddress(m_configFile), QStringLiteral("Murl"));
    if (address.isEmpty()) {
        lblUpdateStatus->setText(QStringLiteral("No update site is set."));
        return;
    }
    lblUpdateStatus->setText(QStringLiteral("Checking..."));
    // The status and the button are set before Start, so that they cannot overwrite what
    // onDownloaded sets, however soon the result comes.
    SpeedButton3->setEnabled(false);
    m_download.Start(address);
}

void TfrmDLGAbout::onDownloaded(const TDownloadResult& r)
{
    // Comes before the test of the result, so the user can try again after a failed download too.
    SpeedButton3->setEnabled(true);
    if (!r.Ok) {
        // A failed download tells nothing about versions: the fields keep what they showed.
        lblUpdateStatus->setText(r.Message);
        return;
    }
    ShowUpdate(ParseUpdateDescription(r.Body, QStringLiteral("1.0.0.0"), kSite));
}

void TfrmDLGAbout::ShowUpdate(const TUpdateDescription& d)
{
    const std::optional<int> cmp = CompareVersions(d.Version, txtCurrentVersion->text());
    if (!cmp) {
        lblUpdateStatus->setText(QStringLiteral("The update site gave no readable version."));
        return;
    }
    txtInternetVersion->setText(d.Version);
    txtDownloadURL->setText(d.URL);
    txtAppURL->setText(d.AppURL);
    const bool newer = *cmp > 0;
    // Works on a copy of the palette and changes only the text colour, so the field's other
    // colours stay.
    QPalette pal = txtInternetVersion->palette();
    pal.setColor(QPalette::Text, newer ? Qt::red : Qt::darkGreen);
    txtInternetVersion->setPalette(pal);
    // Only this button depends on a newer version. The other two need just a web address, so the
    // current version can be downloaded again.
    btnDownload->setEnabled(newer && IsWebAddress(d.AppURL));
    btnDirectDownload->setEnabled(IsWebAddress(d.URL));
    btnAppURL->setEnabled(IsWebAddress(d.AppURL));
    memReleaseNotes->setPlainText(d.ReleaseNotes.join(QLatin1Char('\n')));
    lblUpdateStatus->setText(newer ? QStringLiteral("A newer version is available.")
                                   : QStringLiteral("This is the latest version."));
}

}  // namespace murl
