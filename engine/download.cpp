#include "download.h"

#include "clock.h"
#include "safefs.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace pw {

namespace {

constexpr qint64 kReadBufferBytes = 2 * 1024 * 1024;

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPort = a.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

bool isHttp(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

QString systemError(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

QString withoutCredentials(const QString &text)
{
    // "scheme://user:password@host" -> "scheme://host"; the user info ends at
    // the last "@" before the path.
    static const QRegularExpression userInfo(QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://)[^\\s/?#]*@"));
    if (!text.contains(QLatin1String("://")))
        return text;
    QString out = text;
    return out.replace(userInfo, QStringLiteral("\\1"));
}

Download::Download(QNetworkAccessManager *manager, QObject *parent) : QObject(parent), manager_(manager) {}

Download::~Download()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (fd_ >= 0)
        ::close(fd_);
}

int Download::timeoutMs()
{
    return qMax(200, tl::scaledMs(30000));
}

QSslConfiguration Download::tlsConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    const QByteArray extra = qgetenv("SSL_CERT_FILE");
    if (!extra.isEmpty())
        config.addCaCertificates(QSslCertificate::fromPath(QFile::decodeName(extra), QSsl::Pem));
    return config;
}

void Download::start(const QUrl &url, qint64 maxBytes, const Credentials &credentials, const QString &toFile)
{
    maxBytes_ = maxBytes;
    credentials_ = credentials;
    origin_ = url;
    path_ = toFile;
    if (!path_.isEmpty()) {
        safefs::removeTree(path_);   // a leftover of ours, or a link: never written through
        fd_ = safefs::createFile(path_);
        if (fd_ < 0) {
            finish(Failed, QStringLiteral("cannot create %1: %2").arg(QFileInfo(path_).fileName(), systemError(errno)));
            return;
        }
    }
    request(url);
}

void Download::request(const QUrl &url)
{
    current_ = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(tlsConfiguration());
    if (credentials_.enabled && !credentials_.user.isEmpty() && isHttp(url) && sameOrigin(url, origin_)) {
        const QByteArray pair = (credentials_.user + QLatin1Char(':') + credentials_.password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + pair.toBase64());
    }
    reply_ = manager_->get(request);
    // The body goes to disk as it comes: never more than this waits in memory.
    reply_->setReadBufferSize(kReadBufferBytes);
    connect(reply_, &QNetworkReply::readyRead, this, &Download::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &Download::done);
}

int Download::httpStatus() const
{
    return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool Download::writeToFile(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            finish(Failed, QStringLiteral("cannot write %1: %2")
                               .arg(QFileInfo(path_).fileName(), systemError(n < 0 ? errno : ENOSPC)));
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

void Download::readAvailable()
{
    if (!reply_ || finished_ || !reply_->isOpen())
        return;
    const int status = httpStatus();
    const bool body = status == 0 || (status >= 200 && status < 300);
    const QByteArray chunk = reply_->readAll();
    if (chunk.isEmpty() || !body)   // the text of an error page or a redirect is not the file
        return;
    received_ += chunk.size();
    if (maxBytes_ >= 0 && received_ > maxBytes_) {
        finish(TooLarge, QStringLiteral("more data than announced (%1 bytes expected)").arg(maxBytes_));
        return;
    }
    if (fd_ >= 0) {
        if (!writeToFile(chunk.constData(), chunk.size()))
            return;
    } else {
        data_ += chunk;
    }
    emit progress(received_);
}

bool Download::followRedirect()
{
    const int status = httpStatus();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return false;
    const QByteArray location = reply_->rawHeader("Location");
    if (location.isEmpty())
        return false;
    const QUrl target = current_.resolved(QUrl::fromEncoded(location));
    if (++redirects_ > kMaxRedirects) {
        finish(Failed, QStringLiteral("too many redirects"));
        return true;
    }
    if (!isHttp(target) || (current_.scheme() == QLatin1String("https") && target.scheme() != current_.scheme())) {
        finish(Failed, QStringLiteral("redirect to a less safe address refused: ") + target.toString(QUrl::RemoveUserInfo));
        return true;
    }
    QNetworkReply *old = reply_;
    reply_ = nullptr;
    old->disconnect(this);
    old->deleteLater();
    received_ = 0;
    data_.clear();
    if (fd_ >= 0 && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)) {
        finish(Failed, QStringLiteral("cannot write %1: %2").arg(QFileInfo(path_).fileName(), systemError(errno)));
        return true;
    }
    request(target.adjusted(QUrl::RemoveUserInfo));
    return true;
}

void Download::done()
{
    if (!reply_ || finished_)
        return;
    readAvailable();
    if (finished_ || followRedirect())
        return;
    const QNetworkReply::NetworkError err = reply_->error();
    const int status = httpStatus();
    if (err == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300))) {
        finish(Done, {});
        return;
    }
    switch (err) {
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentGoneError:
        finish(NotFound, reply_->errorString());
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::SslHandshakeFailedError:
        finish(ConnectFailed, reply_->errorString());
        break;
    case QNetworkReply::OperationCanceledError:
        finish(Failed, QStringLiteral("no answer within %1 s").arg(timeoutMs() / 1000.0));
        break;
    default:
        finish(Failed, reply_->errorString());
        break;
    }
}

void Download::cancel()
{
    if (!finished_)
        finish(Cancelled, QStringLiteral("cancelled"));
}

bool Download::closeFile(bool sync)
{
    // Data a full disk refused may show up only here, when the last of it is
    // written out; a transfer is done only once its file is on disk.
    int err = 0;
    if (sync && ::fsync(fd_) != 0)
        err = errno;
    if (::close(fd_) != 0 && !err)
        err = errno;
    fd_ = -1;
    if (err && sync) {
        error_ = QStringLiteral("cannot write %1: %2").arg(QFileInfo(path_).fileName(), systemError(err));
        return false;
    }
    return true;
}

void Download::finish(Outcome outcome, const QString &error)
{
    finished_ = true;
    outcome_ = outcome;
    error_ = withoutCredentials(error);
    if (fd_ >= 0 && !closeFile(outcome == Done))
        outcome_ = Failed;
    if (reply_) {
        QNetworkReply *r = reply_;
        reply_ = nullptr;
        r->disconnect(this);
        if (r->isRunning())
            r->abort();
        r->deleteLater();
    }
    QMetaObject::invokeMethod(this, &Download::finished, Qt::QueuedConnection);
}

} // namespace pw
