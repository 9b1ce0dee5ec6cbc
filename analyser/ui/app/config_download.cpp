/*
 * Fetches one address into a file while a local event loop keeps the window responsive. Pieces are
 * written as they arrive, and what is left is written after the reply finishes. Failures met on
 * the way are only noted; the outcome is decided once at the end, in an order that matters. Cancel
 * works through the shared reply_ and cancelled_ while Fetch is still waiting.
 */
#include "analyser/ui/app/config_download.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "analyser/app/config_update.h"
#include "analyser/widgets/form_parts.h"

using FormParts::Q;
using FormParts::S;

ConfigDownload::ConfigDownload(QObject* parent) : QObject(parent) {}

ConfigDownload::Result ConfigDownload::Fetch(const QString& address, const QString& path,
                                             std::int64_t max_bytes,
                                             const std::function<void(std::int64_t)>& progress) {
    Result result;
    // Checked before the file is opened, so a refused address leaves an existing file at path
    // untouched.
    if (const std::string problem = ConfigUpdate::AddressProblem(S(address)); !problem.empty()) {
        result.error = problem;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.error = "Could not create " + S(path) + ": " + S(file.errorString());
        return result;
    }
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeout_ms_);
    cancelled_ = false;
    reply_ = manager_.get(request);
    std::int64_t received = 0;
    std::string write_error;
    QEventLoop wait;
    connect(reply_, &QNetworkReply::readyRead, this, [&] {
        const QByteArray piece = reply_->readAll();
        received += piece.size();
        // Tested before writing, so the file never grows past the cap. With a cap of 100 and 90
        // bytes received, a piece of 20 makes 110 and aborts; exactly 100 passes.
        if (received > max_bytes) {
            write_error = S(address) + " is larger than " + std::to_string(max_bytes) + " bytes.";
            reply_->abort();
            return;
        }
        if (file.write(piece) != piece.size()) {
            write_error = "Could not write " + S(path) + ": " + S(file.errorString());
            reply_->abort();
            return;
        }
        if (progress) progress(received);
    });
    connect(reply_, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // If the reply has already finished, its quit signal is past and the loop would wait forever.
    if (!reply_->isFinished()) wait.exec();
    QNetworkReply* reply = reply_;
    // From here Busy is false and Cancel does nothing. The local pointer stays usable, since
    // deleteLater waits for control to return to an event loop.
    reply_.clear();
    reply->deleteLater();
    if (write_error.empty() && reply->error() == QNetworkReply::NoError) {
        const QByteArray rest = reply->readAll();
        if (received + rest.size() > max_bytes)
            write_error = S(address) + " is larger than " + std::to_string(max_bytes) + " bytes.";
        else if (file.write(rest) != rest.size())
            write_error = "Could not write " + S(path) + ": " + S(file.errorString());
    }
    const bool flushed = file.flush();
    file.close();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A user's Cancel, the size cap and the stall time-out all end in OperationCanceledError, so
    // the first two must be ruled out before that error is read as a time-out. The 404 test
    // likewise precedes the general error test, because Qt reports 404 as an error too.
    if (cancelled_) {
        result.outcome = Outcome::Cancelled;
    } else if (!write_error.empty()) {
        result.error = write_error;
    } else if (status == 404) {
        result.outcome = Outcome::NotFound;
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        result.error = "The server at " + S(address) + " did not answer in time.";
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = S(address) + ": " + S(reply->errorString());
    } else if (status != 200) {
        result.error = "The server answered " + std::to_string(status) + " for " + S(address) + ".";
    } else if (!flushed) {
        // Buffered data may fail to reach the disk only at the flush, so a good status alone is
        // not enough.
        result.error = "Could not write " + S(path) + ".";
    } else {
        result.outcome = Outcome::Done;
    }
    if (result.outcome != Outcome::Done) QFile::remove(path);
    return result;
}

void ConfigDownload::Cancel() {
    if (reply_.isNull()) return;
    cancelled_ = true;
    reply_->abort();
}
