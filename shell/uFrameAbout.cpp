/*
 * Builds the about page: a tree on the left picks one of nine stacked pages on the right, each
 * tree item carrying the index of its page. The constructor creates all widgets, and OpenDocument
 * then calls SetupAbout, which fills the version table and starts an update check. The answer
 * arrives in showUpdate, which fills the update page, switches its buttons and emits
 * updateChecked. Two flags tie this together: m_checking keeps a second check from starting while
 * one runs, and m_checked tells the timer that an answer has come.
 */
#include "uFrameAbout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "foundation/uFileUtils.h"
#include "foundation/uVersionInfo.h"
#include "uMain.h"
#include "uPageKinds.h"

#ifndef VISTREL_FEEDBACK_MAIL
// With no mailbox defined at build time the feedback button stays disabled. A value given by the
// build must be a string literal, since FeedbackMailTo puts it into QStringLiteral.
#define VISTREL_FEEDBACK_MAIL ""
#endif

namespace {
// Also escapes double quotes, so the result fits inside an href attribute as well as in text.
QString escaped(const QString& s) { return s.toHtmlEscaped(); }

// A page of text; links in it go to the browser (web addresses only).
QLabel* textPage(TFrameAbout* owner, const QString& html)
{
    // Created without a parent: the stack or layout that the caller adds the label to takes
    // ownership. The owner argument serves only the link handler.
    auto* l = new QLabel(html);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    l->setTextFormat(Qt::RichText);
    l->setMargin(16);
    l->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // OpenInBrowser is looked up at the click, so a function assigned after construction is the
    // one used. Passing owner as context drops the connection when the page is destroyed.
    QObject::connect(l, &QLabel::linkActivated, owner, [owner](const QString& link) {
        if (IsWebAddress(link) && owner->OpenInBrowser)
            owner->OpenInBrowser(link);
    });
    return l;
}

// Neither argument is escaped, so pass only constants without markup characters. Both are filled
// in by one arg() call, so a "%2" inside the address would not be taken for a placeholder.
QString webLink(const char* url, const char* text)
{
    return QStringLiteral("<a style=\"color:#9CC8FF\" href=\"%1\">%2</a>").arg(QString::fromLatin1(url), QString::fromLatin1(text));
}
}

// The order in which pages join nbSelector fixes their indexes, and the tree items further down
// refer to those numbers. Inserting a page in the middle means renumbering the items after it.
TFrameAbout::TFrameAbout(QWidget* parent) : TframePage(PageKind::About, parent)
{
    // Strict parsing makes a malformed address an invalid QUrl instead of letting Qt repair it
    // into some other address.
    OpenInBrowser = [](const QString& url) { QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode)); };
    auto* lay = new QHBoxLayout(this);
    tvSelector = new QTreeWidget(this);
    tvSelector->setObjectName(QStringLiteral("tvSelector"));
    tvSelector->setHeaderHidden(true);
    tvSelector->setMaximumWidth(240);
    nbSelector = new QStackedWidget(this);
    nbSelector->setObjectName(QStringLiteral("nbSelector"));
    lay->addWidget(tvSelector);
    lay->addWidget(nbSelector, 1);

    // Pages in notebook order 0..8.
    nbSelector->addWidget(textPage(this, QStringLiteral(
        "<h2>Vistrel</h2><p>Vistrel is a tabbed image browser and collector: folders, images, image lists, "
        "collections, comic archives and gallery projects each open in a tab, with history, bookmarks and saved "
        "desktops across them. Murl, its companion, changes the desktop wallpaper on a timer.</p>"
        "<p>Part of the Tamrindo suite.</p>")));
    // The seven rows and two columns must match the rows array in SetupAbout.
    vlApp = new QTableWidget(7, 2, this);
    vlApp->setObjectName(QStringLiteral("vlApp"));
    vlApp->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    vlApp->horizontalHeader()->setStretchLastSection(true);
    vlApp->verticalHeader()->hide();
    vlApp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    nbSelector->addWidget(vlApp);
    nbSelector->addWidget(textPage(this, QStringLiteral("<h3>With Thanks</h3><ul>") + QStringLiteral("<li>")
        + webLink("https://www.qt.io/", "Qt") + QStringLiteral("</li><li>") + webLink("https://libarchive.org/", "libarchive")
        + QStringLiteral("</li><li>") + webLink("https://developers.google.com/speed/webp", "libwebp")
        + QStringLiteral("</li><li>") + webLink("https://github.com/AOMediaCodec/libavif", "libavif")
        + QStringLiteral("</li><li>") + webLink("https://exiv2.org/", "Exiv2") + QStringLiteral("</li><li>")
        + webLink("https://develop.kde.org/frameworks/breeze-icons/", "Breeze icons") + QStringLiteral("</li></ul>")));

    auto* feedback = new QWidget(this);
    auto* ff = new QFormLayout(feedback);
    txtFeedbackSubject = new QLineEdit(feedback);
    txtFeedbackSubject->setPlaceholderText(QStringLiteral("Enter your additional subject here"));
    memMessage = new QPlainTextEdit(feedback);
    SpeedButton1 = new QPushButton(QStringLiteral("Send Message using default E-Mail handler"), feedback);
    // Decided once, as the mailbox is fixed at build time. The subject and message fields have to
    // exist already, because FeedbackMailTo reads them when a mailbox is set.
    SpeedButton1->setEnabled(!FeedbackMailTo().isEmpty());
    // The address is built again at the click, so it carries the text as typed by then.
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        const QString mail = FeedbackMailTo();
        if (!mail.isEmpty())
            QDesktopServices::openUrl(QUrl(mail));
    });
    ff->addRow(QStringLiteral("Subject:"), txtFeedbackSubject);
    ff->addRow(QStringLiteral("Message:"), memMessage);
    ff->addRow(SpeedButton1);
    nbSelector->addWidget(feedback);

    QString links = QStringLiteral("<h3>Links</h3><ul>");
    // Without a main window the lookup gets an empty settings file name. The link is added only
    // when the answer is a web address.
    const QString base = UpdateBaseAddress(frmMain ? frmMain->Options.ConfigFile : QString());
    if (IsWebAddress(base))
        links += QStringLiteral("<li><a style=\"color:#9CC8FF\" href=\"%1\">%2</a></li>").arg(escaped(base), escaped(base));
    links += QStringLiteral("<li>") + webLink("https://www.7-zip.org/", "7-Zip") + QStringLiteral("</li></ul>");
    auto* linksPage = new QWidget(this);
    auto* ll = new QVBoxLayout(linksPage);
    ll->addWidget(textPage(this, links));
    auto* lblLicenses = new QPushButton(QStringLiteral("License Directory"), linksPage);
    connect(lblLicenses, &QPushButton::clicked, this, [] {
        // Looked up at the click; when the folder is absent the button does nothing.
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/licenses/");
        if (QFileInfo(dir).isDir())
            QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
    });
    ll->addWidget(lblLicenses);
    ll->addStretch(1);
    nbSelector->addWidget(linksPage);

    auto* updates = new QWidget(this);
    auto* uf = new QFormLayout(updates);
    txtCurrentVersion = new QLineEdit(updates);
    txtCurrentVersion->setReadOnly(true);
    txtInternetVersion = new QLineEdit(updates);
    txtInternetVersion->setReadOnly(true);
    memReleaseNotes = new QPlainTextEdit(updates);
    memReleaseNotes->setReadOnly(true);
    btnCheckForUpdate = new QPushButton(QStringLiteral("Check for New Version"), updates);
    btnDownload = new QPushButton(QStringLiteral("Go to Download Page  "), updates);
    // This button and the two address buttons below start disabled, as there is no address to open
    // until showUpdate has run.
    btnDownload->setEnabled(false);
    txtDownloadURL = new QLineEdit(updates);
    txtDownloadURL->setReadOnly(true);
    btnDirectDownload = new QPushButton(QStringLiteral("Direct Download URL : "), updates);
    btnDirectDownload->setEnabled(false);
    txtAppURL = new QLineEdit(updates);
    txtAppURL->setReadOnly(true);
    btnAppURL = new QPushButton(QStringLiteral("Application Website : "), updates);
    btnAppURL->setEnabled(false);
    uf->addRow(QStringLiteral("Current Application Version : "), txtCurrentVersion);
    uf->addRow(QStringLiteral("Internet Version : "), txtInternetVersion);
    uf->addRow(QStringLiteral("Release Notes : "), memReleaseNotes);
    uf->addRow(btnCheckForUpdate, btnDownload);
    uf->addRow(btnDirectDownload, txtDownloadURL);
    uf->addRow(btnAppURL, txtAppURL);
    // Reads the field at the click, so it opens the address from the latest check. The button
    // handlers copy this lambda, since the local variable is gone once the constructor returns.
    auto openField = [this](QLineEdit* field) {
        if (IsWebAddress(field->text()))
            OpenInBrowser(field->text().trimmed());
    };
    connect(btnCheckForUpdate, &QPushButton::clicked, this, &TFrameAbout::btnCheckForUpdateClick);
    // Opens the same address as btnAppURL. The two differ in when they are enabled: this one needs
    // a newer version, the other just a web address.
    connect(btnDownload, &QPushButton::clicked, this, [=, this] { openField(txtAppURL); });
    connect(btnAppURL, &QPushButton::clicked, this, [=, this] { openField(txtAppURL); });
    connect(btnDirectDownload, &QPushButton::clicked, this, [=, this] { openField(txtDownloadURL); });
    nbSelector->addWidget(updates);

    nbSelector->addWidget(textPage(this, QStringLiteral(
        "<h3>Tamrindo</h3><p>Tamrindo makes small desktop tools for people who keep many pictures.</p>")));
    nbSelector->addWidget(textPage(this, QStringLiteral(
        "<h3>Other Programs</h3><p>Murl, the wallpaper changer that comes with Vistrel, and arvoPelar, the "
        "collection keeper whose lists Murl can use.</p>")));
    nbSelector->addWidget(textPage(this, QStringLiteral(
        "<h3>Help Us Out</h3><p>Tell others about Vistrel, report what goes wrong through the feedback page, "
        "and send us your ideas.</p>")));

    // Stores the stack index in the item's user data, where tvSelectorClick reads it. The tree has
    // its own order: "Feedback" is listed before "With Thanks" although their pages are 3 and 2.
    auto node = [this](QTreeWidgetItem* parentItem, const QString& text, int page) {
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tvSelector);
        item->setText(0, text);
        item->setData(0, Qt::UserRole, page);
        return item;
    };
    QTreeWidgetItem* about = node(nullptr, QStringLiteral("About Tamrindo"), 0);
    node(about, QStringLiteral("The Maker"), 6);
    node(about, QStringLiteral("Other Programs"), 7);
    about->setExpanded(true);
    node(nullptr, QStringLiteral("Application Details"), 1);
    node(nullptr, QStringLiteral("Feedback"), 3);
    node(nullptr, QStringLiteral("With Thanks"), 2);
    node(nullptr, QStringLiteral("Updates"), 5);
    node(nullptr, QStringLiteral("Links"), 4);
    node(nullptr, QStringLiteral("Help Us Out"), 8);
    // Connected before the first selection below, so that selection already goes through
    // tvSelectorClick.
    connect(tvSelector, &QTreeWidget::itemSelectionChanged, this, &TFrameAbout::tvSelectorClick);
    tvSelector->setCurrentItem(about);

    tmrDoUpdateCheck = new QTimer(this);
    tmrDoUpdateCheck->setSingleShot(true);
    tmrDoUpdateCheck->setInterval(1500);
    // A second look a moment later, for a check that could not finish while the page was set up.
    connect(tmrDoUpdateCheck, &QTimer::timeout, this, [this] {
        // showUpdate sets m_checked for failures too, so the second look happens only when no
        // answer at all has come. If the first check is still running, m_checking makes this call
        // return at once.
        if (!m_checked)
            btnCheckForUpdateClick();
    });
}

// The path only names the tab; the content is the same for any path, and the result is always
// true.
bool TFrameAbout::OpenDocument(const QString& path)
{
    SetPagePath(path);
    SetCaption(QStringLiteral("About Vistrel"));
    SetupAbout();
    return true;
}

// Both typed texts are encoded before they join the address. A raw "&" in the subject would
// otherwise end that field and start a new one, cutting the subject short.
QString TFrameAbout::FeedbackMailTo() const
{
    const QString box = QStringLiteral(VISTREL_FEEDBACK_MAIL);
    if (box.isEmpty())
        return {};
    return QStringLiteral("mailto:") + box + QStringLiteral("?subject=Vistrel%20Feedback_")
        + UrlEncode(txtFeedbackSubject->text(), false) + QStringLiteral("&body=") + UrlEncode(memMessage->toPlainText(), false);
}

// May run again on the same page: the table deletes an old item when a new one takes its cell, and
// the timer starts its 1500 ms afresh.
void TFrameAbout::SetupAbout()
{
    const TVersionInfo info(QCoreApplication::applicationFilePath());
    const QString version = LocalProgramVersion();
    const QString rows[7][2] = {
        {"Version", version},
        {"Product Version", info.GetString(QStringLiteral("ProductVersion"))},
        {"Description", info.GetString(QStringLiteral("FileDescription"))},
        {"Comments", info.GetString(QStringLiteral("Comments"))},
        {"Copyright", info.GetString(QStringLiteral("LegalCopyright"))},
        {"Current Username", GetLoginUserName()},
        {"Computer Name", GetComputerNameText()},
    };
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 2; ++c)
            vlApp->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    vlApp->resizeColumnToContents(0);
    vlApp->resizeRowsToContents();
    // Must come before the check, which takes the current version from this field.
    txtCurrentVersion->setText(version);
    btnCheckForUpdateClick();
    tmrDoUpdateCheck->start();
}

// Starts one check at a time; a call made while one is running is dropped, not queued. The button,
// SetupAbout and the timer all come through here.
void TFrameAbout::btnCheckForUpdateClick()
{
    if (m_checking)
        return;
    // Set before the check starts: if the answer came back within the call, setting the flag
    // afterwards would leave it on and block later checks.
    m_checking = true;
    // Only an unset BaseAddress falls back to the settings. One that holds an empty string counts
    // as set and is passed on as it is.
    const QString base = BaseAddress ? *BaseAddress : UpdateBaseAddress(frmMain ? frmMain->Options.ConfigFile : QString());
    CheckForUpdateFile(this, base, QStringLiteral("Vistrel"), txtCurrentVersion->text(),
                       [this](const UpdateCheckResult& r) { showUpdate(r); });
}

// Takes the answer whatever its status, and clears m_checking first so that a new check can start.
// The address and notes fields are overwritten each time, so they belong to the latest answer.
void TFrameAbout::showUpdate(const UpdateCheckResult& r)
{
    m_checking = false;
    m_checked = true;
    switch (r.Status) {
    case UpdateStatus::Disabled:
        txtInternetVersion->setText(QStringLiteral("(no update site set)"));
        break;
    case UpdateStatus::DownloadFailed:
        txtInternetVersion->setText(QStringLiteral("Download Error! ") + r.Error);
        break;
    // Newer lands here along with the other statuses not named above; the colour set below tells
    // it apart.
    default:
        txtInternetVersion->setText(r.Info.Version);
        break;
    }
    // Red marks a newer version. Any other status gets green, the two message texts above
    // included.
    const bool newer = r.Status == UpdateStatus::Newer;
    QPalette pal = txtInternetVersion->palette();
    pal.setColor(QPalette::Text, newer ? QColor(0xFF, 0, 0) : QColor(0, 0x80, 0));
    txtInternetVersion->setPalette(pal);
    // Needs both conditions: a newer version whose AppURL is no web address leaves the button off.
    btnDownload->setEnabled(newer && IsWebAddress(r.Info.AppURL));
    txtDownloadURL->setText(r.Info.URL);
    txtAppURL->setText(r.Info.AppURL);
    // These two depend on the address alone, so they also work when the program is up to date.
    btnDirectDownload->setEnabled(IsWebAddress(r.Info.URL));
    btnAppURL->setEnabled(IsWebAddress(r.Info.AppURL));
    memReleaseNotes->setPlainText(r.Info.ReleaseNotes.join(QLatin1Char('\n')));
    // Emitted last, so a listener finds the fields and buttons already updated.
    emit updateChecked(r);
}

// With no current item it shows page 0 and selects the first top-level item. That selection calls
// this method again, now with an item, and the item count test covers an empty tree.
void TFrameAbout::tvSelectorClick()
{
    QTreeWidgetItem* item = tvSelector->currentItem();
    if (!item) {
        nbSelector->setCurrentIndex(0);
        if (tvSelector->topLevelItemCount() > 0)
            tvSelector->setCurrentItem(tvSelector->topLevelItem(0));
        return;
    }
    nbSelector->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
}
