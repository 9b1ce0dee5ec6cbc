// ConfigDownload: one https GET of the configuration-file updater, streamed into a file, with a
// size cap, a stall time-out and a Cancel, waiting with the window's events processed (so the
// Stop buttons work during a transfer).
//
// Certificates are checked against the system's store (Qt's default TLS configuration); only
// https addresses are fetched and a redirect never leads to a less safe address. A body larger
// than the cap, a transfer that stalls longer than the time-out, a TLS or network error and any
// status but 200 end the transfer with its reason; 404 is told apart as NotFound.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class QNetworkReply;

class ConfigDownload : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Done, Cancelled, NotFound, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        std::string error;  // the reason of Failed
    };
    // Stall time-out of every transfer; tests shorten it.
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit ConfigDownload(QObject* parent = nullptr);

    // Fetches address into path (replaced; removed again unless the outcome is Done), at most
    // max_bytes. progress, when given, gets the byte count after every piece.
    Result Fetch(const QString& address, const QString& path, std::int64_t max_bytes,
                 const std::function<void(std::int64_t)>& progress = {});
    // Ends the running transfer as Cancelled.
    void Cancel();
    [[nodiscard]] bool Busy() const { return !reply_.isNull(); }
    void SetTimeoutMs(int ms) { timeout_ms_ = ms; }

private:
    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    bool cancelled_ = false;
    int timeout_ms_ = kDefaultTimeoutMs;
};
