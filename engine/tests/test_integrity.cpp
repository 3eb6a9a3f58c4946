// A hostile or broken site, a full disk and links under the engine's folder:
// nothing outside the engine's own folders is touched, nothing half-written is
// installed, and no login leaks.

#include "enginefixture.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The largest file this process may write, for the lifetime of the object: a
// disk that fills, for the engine's writes and nobody else's.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

TEST_F(Engine, AVersionThatIsAPathIsRefusedAndNothingOutsideIsTouched)
{
    const QString victim = root.path() + "/outside/victim";
    writeFile(victim + "/keep.txt", "mine");
    writeFile(victim + ".previous/keep.txt", "mine too");
    // Compares as newer than 9 and climbs out of the product's folder.
    site.publish("9/../../../../outside/victim", {{"a.bin", bytes(10, 1)}}, "Readme=readme.txt");
    site.put("readme.txt", "notes");
    registerProduct(site.path());
    start();
    call(DispSetLogAllEvents, {true});
    EXPECT_EQ(runUpdate(), 17);
    EXPECT_EQ(readFile(victim + "/keep.txt"), "mine");
    EXPECT_EQ(readFile(victim + ".previous/keep.txt"), "mine too");
    EXPECT_FALSE(QFileInfo::exists(victim + "/a.bin"));
    EXPECT_EQ(QDir(root.path() + "/outside").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    EXPECT_EQ(installed(), "1.0");
    EXPECT_TRUE(logTexts().join(' ').contains("version is not a plain name"));
}

TEST_F(Engine, ADiskThatFillsAtTheEndIsAFailureAndNothingIsInstalled)
{
    // The last kilobyte comes in a write of its own, past the disk's end.
    const QByteArray image = bytes(100000, 7);
    site.publish("2.0", {{"fw.bin", image}});
    TestHttpServer server(site.path());
    server.setFault("fw.bin", TestHttpServer::SlowTail);
    registerProduct(server.url());
    start();
    call(DispSetLogAllEvents, {true});
    {
        FileSizeLimit full(99500);
        EXPECT_EQ(runUpdate(), 23);
    }
    EXPECT_FALSE(kinds().contains(11));
    EXPECT_EQ(installed(), "1.0");
    EXPECT_FALSE(QFileInfo::exists(updatesFolder() + "/2.0"));
    EXPECT_EQ(leftovers().filter(".staging").size(), 0);
    EXPECT_TRUE(logTexts().join(' ').contains("cannot write fw.bin"));

    // With room again the same site installs.
    EXPECT_EQ(runUpdate(), 11);
    EXPECT_EQ(readFile(updatesFolder() + "/2.0/fw.bin"), image);
}

TEST_F(Engine, SuccessIsAnnouncedOnlyOnceTheNewVersionIsOnRecord)
{
    site.publish("2.0", {{"a.bin", bytes(10, 1)}});
    registerProduct(site.path());
    // A registry larger than the disk allows: its next write fails.
    reg::writeString(RegRoot::LocalMachine, "Software\\Filler", "Text", QString(150000, QChar('x')));
    start();
    setConfirm(false);
    {
        FileSizeLimit full(100000);
        EXPECT_EQ(runUpdate(), 25);
    }
    EXPECT_FALSE(kinds().contains(11));
    EXPECT_EQ(installed(), "1.0");
    EXPECT_EQ(call(DispGetRecentUpdateCount).toLongLong(), 0);
}

TEST_F(Engine, LoginsGoOnlyToTheOriginTheyWereGivenFor)
{
    site.publish("2.0", {{"fw.bin", bytes(3000, 1)}});
    site.put("copy/fw.bin", bytes(3000, 1));
    TestHttpServer other(site.path());
    TestHttpServer server(site.path());
    server.requireLogin("anna:s3cret");
    // The version file lives on another host; the image elsewhere on the same one.
    server.setRedirect("update.ini", other.url() + "update.ini");
    server.setRedirect("fw.bin", server.url() + "copy/fw.bin");
    registerProduct(server.url());
    start();
    call(DispSetUserName, {0, "anna"});
    call(DispSetPassword, {0, "s3cret"});
    call(DispSetUserNameEnabled, {0, true});
    EXPECT_EQ(runUpdate(), 11);
    ASSERT_EQ(other.requests, QStringList{"update.ini"});
    EXPECT_EQ(other.authorizations, QList<QByteArray>{QByteArray()});
    EXPECT_EQ(server.requests, (QStringList{"update.ini", "fw.bin", "copy/fw.bin"}));
    EXPECT_EQ(installed(), "2.0");
}

TEST_F(Engine, ALoginInTheSiteAddressIsUsedButNeverShownOrLogged)
{
    site.publish("2.0", {{"a.bin", bytes(10, 1)}});
    TestHttpServer server(site.path());
    server.requireLogin("anna:s3cret");
    server.setFault("update.ini", TestHttpServer::ServerError);
    registerProduct(QStringLiteral("http://anna:s3cret@127.0.0.1:%1/").arg(server.port()));
    start();
    call(DispSetLogAllEvents, {true});
    EXPECT_EQ(runUpdate(), 16);
    ASSERT_FALSE(server.authorizations.isEmpty());
    EXPECT_EQ(server.authorizations[0], "Basic " + QByteArray("anna:s3cret").toBase64());
    const QString texts = logTexts().join(' ');
    EXPECT_TRUE(texts.contains("127.0.0.1")) << texts.toStdString();
    EXPECT_FALSE(texts.contains("s3cret")) << texts.toStdString();
    for (const Event &e : events)
        EXPECT_FALSE(e.text.contains("s3cret"));
    // Every address in a text loses its login, an "@" in the password too.
    EXPECT_EQ(withoutCredentials("see http://anna:p@ss@host:8/x and ftp://u@h/"), "see http://host:8/x and ftp://h/");
    const QString log = root.path() + "/patchwell/log";
    EXPECT_FALSE(readFile(log + "/events.log").contains("s3cret"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(log + "/events.log").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Engine, LinksUnderTheEnginesFolderAreNeverFollowed)
{
    site.publish("2.0", {{"a.bin", bytes(10, 1)}});
    registerProduct(site.path());
    const QString outside = root.path() + "/outside";
    writeFile(outside + "/keep.txt", "mine");
    const QByteArray ownText = "2026-01-01T00:00:00.000Z\t13\tsomeone's\ttext\n";
    writeFile(outside + "/log.txt", ownText);
    start();
    call(DispSetLogAllEvents, {true});

    // The product's folder leads elsewhere: nothing is written there.
    QDir().mkpath(root.path() + "/patchwell/updates");
    QDir().mkpath(root.path() + "/patchwell/log");
    ASSERT_TRUE(QFile::link(outside, updatesFolder()));
    ASSERT_TRUE(QFile::link(outside + "/log.txt", root.path() + "/patchwell/log/events.log"));
    EXPECT_EQ(runUpdate(), 25);
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"keep.txt", "log.txt"}));
    EXPECT_EQ(readFile(outside + "/log.txt"), ownText);
    EXPECT_FALSE(logTexts().contains("someone's"));   // nor read through the link
    EXPECT_EQ(installed(), "1.0");

    // A version's old copy leads elsewhere: its contents stay.
    QFile::remove(updatesFolder());
    QDir().mkpath(updatesFolder() + "/2.0");
    ASSERT_TRUE(QFile::link(outside, updatesFolder() + "/2.0.previous"));
    EXPECT_EQ(runUpdate(), 25);
    EXPECT_EQ(readFile(outside + "/keep.txt"), "mine");
    EXPECT_EQ(installed(), "1.0");
}

TEST_F(Engine, StagingFoldersOfAKilledRunAreRemovedAtTheNextRun)
{
    site.publish("2.0", {{"a.bin", bytes(10, 1)}});
    registerProduct(site.path());
    writeFile(updatesFolder() + "/.staging-AbC123/a.bin", "half");
    writeFile(updatesFolder() + "/.staging-XyZ789/b.bin", "half");
    start();
    EXPECT_EQ(runUpdate(), 11);
    EXPECT_EQ(leftovers(), QStringList{"2.0"});
}

TEST_F(Engine, TheFirstRecordAfterACutShortLineIsKept)
{
    registerProduct(site.path());   // no version file: kind 13, always logged
    writeFile(root.path() + "/patchwell/log/events.log", "2026-01-01T00:00:00.000Z\t13\tcut sh");
    start();
    EXPECT_EQ(runUpdate(), 13);
    EXPECT_EQ(call(DispGetLogRecordCount).toLongLong(), 1);
    control.reset();
    start();
    ASSERT_EQ(call(DispGetLogRecordCount).toLongLong(), 1);
    QVariantList rec{0, QString(), QString()};
    EXPECT_EQ(control->Invoke(DispGetLogRecord, rec).toLongLong(), 13);
}
