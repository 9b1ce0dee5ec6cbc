// DnsQueries: asynchronous DNS queries against one chosen name server, on c-ares driven by an
// EventLoop. Each query gets an id from 1 to 32767 (0: not started); when its answer arrives
// every CNAME, PTR and A record of the answer section is reported, then the query's end with its
// outcome. Nothing is reported for queries cancelled with CancelAll or still open when the object
// is destroyed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/logs/event_loop.h"

namespace DnsRecordType {
inline constexpr int kA = 1;
inline constexpr int kCname = 5;
inline constexpr int kPtr = 12;
}  // namespace DnsRecordType

struct DnsRecord {
    int type = 0;
    std::string name;  // the owner name
    std::string data;  // a name for CNAME and PTR, the dotted address for A
    std::uint32_t ttl = 0;
};

// The records of the answer section of a DNS message that the manager uses (CNAME, PTR, A),
// in the message's order; malformed messages give the records read before the fault.
[[nodiscard]] std::vector<DnsRecord> ParseAnswerRecords(const unsigned char* message,
                                                        std::size_t length);

class DnsQueries {
public:
    static constexpr std::uint16_t kMaxId = 32767;

    enum class Outcome {
        Answered,    // the server answered with records (maybe none of the types asked)
        NoSuchName,  // the name does not exist or has no record of the type
        Failed,      // no answer: time-out, refusal, server failure, unreachable server
    };
    using RecordHandler = std::function<void(std::uint16_t id, const DnsRecord& record)>;
    using FinishedHandler = std::function<void(std::uint16_t id, Outcome outcome)>;

    DnsQueries(EventLoop& loop, RecordHandler on_record, FinishedHandler on_finished);
    ~DnsQueries();
    DnsQueries(const DnsQueries&) = delete;
    DnsQueries& operator=(const DnsQueries&) = delete;

    // The name server: an IPv4 or IPv6 address with an optional port ("127.0.0.1:5353",
    // "[::1]:53"). False, keeping the previous one, when it is none of these.
    [[nodiscard]] bool SetServer(std::string_view server);
    // How long one try waits for the server, and how many tries a query makes.
    void SetTimeout(std::chrono::milliseconds per_try, int tries);

    // Starts a query of the name for records of the type; its id, 0 when it could not start.
    [[nodiscard]] std::uint16_t Lookup(std::string_view name, int type);
    // Ends every open query without reporting it.
    void CancelAll();

    // Queries open now, and the most open at one time since ResetPeak.
    [[nodiscard]] int InFlight() const;
    [[nodiscard]] int PeakInFlight() const { return peak_; }
    void ResetPeak() { peak_ = InFlight(); }

private:
    struct Query;
    struct Channel;
    // A c-ares channel with this object's options and server; nullptr when c-ares fails.
    [[nodiscard]] void* NewChannel();
    static void OnAnswer(void* arg, int status, int timeouts, unsigned char* answer, int length);
    void Finish(Query& query, int status, const unsigned char* answer, int length);
    void RearmTimer();
    void OnSocketState(int fd, bool read, bool write);
    [[nodiscard]] std::uint16_t NextFreeId();

    EventLoop& loop_;
    RecordHandler on_record_;
    FinishedHandler on_finished_;
    std::unique_ptr<Channel> channel_;
    std::vector<std::unique_ptr<Query>> queries_;
    std::uint16_t last_id_ = 0;
    std::uint16_t starting_id_ = 0;
    bool finished_while_starting_ = false;
    bool quiet_ = false;  // cancelling or destroying: answers are not reported
    int peak_ = 0;
    std::chrono::milliseconds per_try_{5000};
    int tries_ = 2;
    std::string server_;
};
