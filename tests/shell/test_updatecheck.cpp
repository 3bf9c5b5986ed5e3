/*
 * Runs the update checker against a small HTTP server inside the test process and checks the
 * reported status, the status bar panel, the questions and the opened addresses. A test stores a
 * canned response for the update file's path, then run() starts a check and waits for its checked
 * signal. The server and the checker share the test's event loop, so requests are answered only
 * while that loop turns, as it does inside the spy's wait. Responses stay in place until replaced,
 * and recorded requests, questions and messages pile up across checks in one test.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "ShellFixture.h"
#include "uUpdateChecker.h"

namespace {
// A small HTTP server on 127.0.0.1 answering each path with a fixed response.
class FakeSite : public QObject {
public:
    FakeSite()
    {
        // Port 0 lets the system pick a free port, so base() gives a usable address only once this
        // call has succeeded.
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // A request may arrive in pieces. The handler's copy of the pointer keeps the
                // collected bytes between readyRead calls, one buffer per connection.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    *buffer += s->readAll();
                    // A blank line ends the HTTP headers; until it is there the request is
                    // incomplete and gets no answer.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    // The request line reads "GET /path HTTP/1.1", so the second word is the path.
                    const QByteArray path = buffer->split(' ').value(1);
                    Requests << QString::fromLatin1(path);
                    s->write(Responses.value(QString::fromLatin1(path),
                                             "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
                    // Closes only after the pending bytes are written, which matches the
                    // "Connection: close" in the responses.
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }
    void serve(const QString& path, const QByteArray& body)
    {
        // Inserting replaces an earlier response for the same path, so a test can change the site
        // between two checks.
        Responses.insert(path, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    void redirect(const QString& path, const QByteArray& to)
    {
        // The target goes into the Location header as given, so it may be a relative path or use
        // another scheme.
        Responses.insert(path, "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    QTcpServer server;
    QHash<QString, QByteArray> Responses;
    QStringList Requests;
};

const QString kFile = QStringLiteral("/files/Vistrel.velmoraUDF");

QByteArray updateFile(const char* version, const char* appUrl = "https://example.org/download")
{
    QByteArray b = "[Header]\r\n";
    // A null version leaves the line out, which gives the "missing version" case.
    if (version)
        b += QByteArray("Version=") + version + "\r\n";
    return b + "AppURL=" + appUrl + "\r\n[ReleaseNotes]\r\nCount=1\r\n1=Faster\r\n";
}

class UpdateCheck : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        check = w->findChild<TUpdateCheck*>();
        ASSERT_NE(check, nullptr);
        // A fixed local version keeps the comparisons below independent of the program's own.
        check->LocalVersion = "1.0.0.356";
        check->BaseAddress = site.base();
        check->OpenInBrowser = [this](const QString& url) { Browsed << url; };
        panel = w->findChild<QLabel*>("sbarPanel1");
        ASSERT_NE(panel, nullptr);
    }
    UpdateCheckResult run()
    {
        // The spy must exist before the check starts, or a result emitted during the call would be
        // lost. Its wait() notices only signals that come after it begins, so it is skipped when a
        // result is already there. After 15 seconds without one the test fails and a default
        // result is returned.
        QSignalSpy spy(check, &TUpdateCheck::checked);
        check->CheckForUpdate();
        if (spy.isEmpty())
            EXPECT_TRUE(spy.wait(15000));
        return spy.isEmpty() ? UpdateCheckResult{} : spy.first().first().value<UpdateCheckResult>();
    }
    FakeSite site;
    TUpdateCheck* check = nullptr;
    QLabel* panel = nullptr;
    QStringList Browsed;
};
}

Q_DECLARE_METATYPE(UpdateCheckResult)

TEST_F(UpdateCheck, ResultsShowOnTheStatusBar)
{
    struct Case {
        const char* name;
        QByteArray body;
        UpdateStatus status;
        QString panelText;
    };
    const Case cases[] = {
        {"newer", updateFile("1.0.0.357"), UpdateStatus::Newer, "New Version: 1.0.0.357"},
        {"newer major", updateFile("1.2.0.0"), UpdateStatus::Newer, "New Version: 1.2.0.0"},
        {"equal", updateFile("1.0.0.356"), UpdateStatus::NotNewer, "Local Version: 1.0.0.356"},
        {"older", updateFile("1.0.0.300"), UpdateStatus::NotNewer, "Local Version: 1.0.0.356"},
        {"missing version", updateFile(nullptr), UpdateStatus::Malformed, "Local Version: 1.0.0.356"},
        {"html page", "<html><body>Not here</body></html>", UpdateStatus::Malformed, "Local Version: 1.0.0.356"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.serve(kFile, c.body);
        const UpdateCheckResult r = run();
        EXPECT_EQ(int(r.Status), int(c.status));
        EXPECT_EQ(panel->text(), c.panelText);
        if (c.status == UpdateStatus::Malformed)
            EXPECT_TRUE(w->StatusText().contains("Malformed update file!"));
    }
    EXPECT_TRUE(Questions.isEmpty());  // InformOnUpdate is off
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(site.Requests.value(0), kFile);
}

TEST_F(UpdateCheck, NewVersionAsksAndOpensOnlyWebAddresses)
{
    w->Options.InformOnUpdate = true;
    AskAnswer = 6;
    site.serve(kFile, updateFile("1.0.1.0"));
    run();
    EXPECT_EQ(Questions, QStringList{"There is a new version available!\nWould you like to visit page to download?"});
    EXPECT_EQ(Browsed, QStringList{"https://example.org/download"});

    site.serve(kFile, updateFile("1.0.1.0", "file:///usr/bin/xterm"));
    run();
    // Still the one address from the first check: a file: address is reported as malformed and not
    // opened.
    EXPECT_EQ(Browsed.size(), 1);
    EXPECT_EQ(Messages, QStringList{"Vistrel|Malformed update file!"});

    // The version panel: with a new version shown it offers the download page, else it checks again.
    Questions.clear();
    site.serve(kFile, updateFile("1.0.1.0"));
    run();
    // The check just made asked and opened the page itself, so both lists are emptied to see the
    // click alone.
    Browsed.clear();
    Questions.clear();
    check->sbarPanelClick();
    EXPECT_EQ(Questions, QStringList{"Launch Website for Download?"});
    EXPECT_EQ(Browsed, QStringList{"https://example.org/download"});
    site.serve(kFile, updateFile("1.0.0.1"));
    run();
    const int before = site.Requests.size();
    QSignalSpy spy(check, &TUpdateCheck::checked);
    check->sbarPanelClick();
    ASSERT_TRUE(spy.wait(15000));
    EXPECT_EQ(site.Requests.size(), before + 1);
}

TEST_F(UpdateCheck, RedirectsAndFailures)
{
    // A relative target is resolved against the site, so both requests reach this server.
    site.redirect(kFile, "/elsewhere/real.udf");
    site.serve("/elsewhere/real.udf", updateFile("1.0.0.999"));
    EXPECT_EQ(int(run().Status), int(UpdateStatus::Newer));
    EXPECT_EQ(site.Requests.last(), "/elsewhere/real.udf");

    // Failures are reported as failures, never read as a version.
    site.redirect(kFile, "file:///etc/passwd");
    UpdateCheckResult r = run();
    EXPECT_EQ(int(r.Status), int(UpdateStatus::DownloadFailed));
    EXPECT_EQ(panel->text(), "Local Version: 1.0.0.356");

    site.Responses.remove(kFile);  // 404
    Messages.clear();
    r = run();
    EXPECT_EQ(int(r.Status), int(UpdateStatus::DownloadFailed));
    // One failed check gives exactly one message.
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].startsWith("Download Error!|"));

    // serverPort() returns 0 once the server is closed, so the address is taken beforehand.
    const QString base = site.base();
    site.server.close();  // nothing listens any more
    check->BaseAddress = base;
    EXPECT_EQ(int(run().Status), int(UpdateStatus::DownloadFailed));

    // No update site: no download, only the local version.
    check->BaseAddress = QString();
    const int requests = site.Requests.size();
    // Even without a download a result is emitted, which run() needs, and Disabled keeps it apart
    // from a failure.
    EXPECT_EQ(int(run().Status), int(UpdateStatus::Disabled));
    EXPECT_EQ(site.Requests.size(), requests);
    EXPECT_EQ(panel->text(), "Local Version: 1.0.0.356");
}
