/*
 * Runs DNS queries through a c-ares channel without blocking and turns the raw answers into
 * records. Lookup registers a Query and hands its pointer to c-ares; OnSocketState and RearmTimer
 * tell the event loop which sockets and which time-out matter, and their handlers drive the
 * channel on. Each answer comes back through OnAnswer to Finish, which removes the query before it
 * calls the handlers. quiet_ and starting_id_ decide whether an ending is reported. A server must
 * be set before Lookup can start anything.
 */
#include "analyser/logs/dns_queries.h"

#include <ares.h>
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

constexpr int kClassIn = 1;
constexpr std::size_t kHeaderBytes = 12;
constexpr std::size_t kFixedRecordBytes = 10;  // type, class, ttl, data length

std::uint16_t Read16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t Read32(const unsigned char* p) {
    // Each byte is widened before the shift, because a first byte of 128 or more shifted by 24
    // would overflow an int.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// The name at `at` (compression followed by c-ares, which refuses loops), and its length there.
bool ExpandName(const unsigned char* at, const unsigned char* message, std::size_t length,
                std::string& name, long& encoded_length) {
    char* expanded = nullptr;
    if (ares_expand_name(at, message, static_cast<int>(length), &expanded, &encoded_length) !=
        ARES_SUCCESS)
        return false;
    // c-ares allocates the expanded text, so it is copied and then released with the library's own
    // function.
    name = expanded;
    ares_free_string(expanded);
    return true;
}

void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { (void)ares_library_init(ARES_LIB_INIT_ALL); });
}

}  // namespace

std::vector<DnsRecord> ParseAnswerRecords(const unsigned char* message, std::size_t length) {
    std::vector<DnsRecord> records;
    // The upper limit is the largest DNS message, and it also keeps the cast to int in ExpandName
    // in range.
    if (message == nullptr || length < kHeaderBytes || length > 65535) return records;
    const std::size_t questions = Read16(message + 4);
    const std::size_t answers = Read16(message + 6);
    std::size_t pos = kHeaderBytes;
    std::string name;
    long used = 0;
    for (std::size_t i = 0; i < questions; ++i) {
        if (pos >= length || !ExpandName(message + pos, message, length, name, used))
            return records;
        // Skips the name as encoded plus 4 bytes of type and class. A question for "a.example"
        // takes 11 + 4 bytes, so the first answer starts at 12 + 15 = 27. A position past the end
        // is caught by the next check of pos.
        pos += static_cast<std::size_t>(used) + 4;
    }
    for (std::size_t i = 0; i < answers; ++i) {
        if (pos >= length || !ExpandName(message + pos, message, length, name, used))
            return records;
        // used counts the bytes at this place only: a name that is just a compression pointer
        // takes 2, however long it expands.
        pos += static_cast<std::size_t>(used);
        if (pos + kFixedRecordBytes > length) return records;
        const int type = Read16(message + pos);
        const int record_class = Read16(message + pos + 2);
        const std::uint32_t ttl = Read32(message + pos + 4);
        const std::size_t data_length = Read16(message + pos + 8);
        pos += kFixedRecordBytes;
        if (pos + data_length > length) return records;
        DnsRecord record{.type = type, .name = name, .data = {}, .ttl = ttl};
        const unsigned char* data = message + pos;
        // Moves to the next record before any filtering, so each continue below skips one record
        // and keeps the position right.
        pos += data_length;
        if (record_class != kClassIn) continue;
        if (type == DnsRecordType::kA) {
            if (data_length != 4) continue;
            std::array<char, INET_ADDRSTRLEN> text{};
            if (inet_ntop(AF_INET, data, text.data(), text.size()) == nullptr) continue;
            record.data = text.data();
        } else if (type == DnsRecordType::kCname || type == DnsRecordType::kPtr) {
            long data_used = 0;
            // Expanded against the whole message, not just the record's data, since a compressed
            // name can point back to earlier parts.
            if (data_length == 0 || !ExpandName(data, message, length, record.data, data_used))
                continue;
        } else {
            continue;
        }
        records.push_back(std::move(record));
    }
    return records;
}

struct DnsQueries::Query {
    DnsQueries* owner = nullptr;
    std::uint16_t id = 0;
};

struct DnsQueries::Channel {
    ares_channel channel = nullptr;
};

DnsQueries::DnsQueries(EventLoop& loop, RecordHandler on_record, FinishedHandler on_finished)
    : loop_(loop),
      on_record_(std::move(on_record)),
      on_finished_(std::move(on_finished)),
      channel_(std::make_unique<Channel>()) {
    InitLibraryOnce();
    // Done in the body because NewChannel reads per_try_, tries_ and server_, which are declared
    // after channel_ and so are not yet initialised when channel_ is.
    channel_->channel = static_cast<ares_channel>(NewChannel());
}

void* DnsQueries::NewChannel() {
    ares_options options{};
    options.sock_state_cb = [](void* data, ares_socket_t fd, int read, int write) {
        static_cast<DnsQueries*>(data)->OnSocketState(fd, read != 0, write != 0);
    };
    options.sock_state_cb_data = this;
    options.timeout = static_cast<int>(per_try_.count());
    options.tries = tries_;
    ares_channel channel = nullptr;
    const int mask = ARES_OPT_SOCK_STATE_CB | ARES_OPT_TIMEOUTMS | ARES_OPT_TRIES;
    if (ares_init_options(&channel, &options, mask) != ARES_SUCCESS) return nullptr;
    // Gives a replacement channel the server chosen earlier. While server_ is empty the channel
    // has c-ares's default servers, but Lookup refuses to start then.
    if (!server_.empty()) (void)ares_set_servers_ports_csv(channel, server_.c_str());
    return channel;
}

DnsQueries::~DnsQueries() {
    // ares_destroy calls back for each query still open, so reporting must be off first. The
    // timer's handler captures this object and is therefore disarmed as well.
    quiet_ = true;
    if (channel_->channel != nullptr) ares_destroy(channel_->channel);
    loop_.ArmTimer(std::chrono::milliseconds(-1), nullptr);
}

bool DnsQueries::SetServer(std::string_view server) {
    if (channel_->channel == nullptr || server.empty()) return false;
    const std::string text(server);
    // c-ares would read a comma as a list of servers, but only one is wanted here.
    if (text.find_first_of(", \t") != std::string::npos) return false;
    if (ares_set_servers_ports_csv(channel_->channel, text.c_str()) != ARES_SUCCESS) return false;
    server_ = text;
    return true;
}

void DnsQueries::SetTimeout(std::chrono::milliseconds per_try, int tries) {
    per_try_ = per_try;
    tries_ = std::max(1, tries);
    if (channel_->channel == nullptr) return;
    // c-ares takes these only when a channel is made: make a new one for the same server.
    CancelAll();
    auto* fresh = static_cast<ares_channel>(NewChannel());
    // The old channel is still in place at this point, so a failure leaves the object usable with
    // its former time-out.
    if (fresh == nullptr) return;
    quiet_ = true;
    ares_destroy(channel_->channel);
    quiet_ = false;
    channel_->channel = fresh;
}

int DnsQueries::InFlight() const {
    return static_cast<int>(queries_.size());
}

std::uint16_t DnsQueries::NextFreeId() {
    // With fewer than kMaxId queries open at least one id is free, so the search below must end.
    if (queries_.size() >= kMaxId) return 0;
    for (;;) {
        // Counts on from the last id instead of taking the lowest free one, so a finished query's
        // id is not reused at once. After 32767 comes 1, as 0 means not started.
        last_id_ = last_id_ >= kMaxId ? 1 : static_cast<std::uint16_t>(last_id_ + 1);
        const bool used = std::any_of(queries_.begin(), queries_.end(),
                                      [&](const auto& q) { return q->id == last_id_; });
        if (!used) return last_id_;
    }
}

std::uint16_t DnsQueries::Lookup(std::string_view name, int type) {
    if (channel_->channel == nullptr || server_.empty() || name.empty()) return 0;
    const std::uint16_t id = NextFreeId();
    if (id == 0) return 0;
    // c-ares keeps the pointer to the Query. Holding it by unique_ptr keeps that address valid
    // when the vector grows.
    queries_.push_back(std::make_unique<Query>(Query{.owner = this, .id = id}));
    peak_ = std::max(peak_, InFlight());
    // c-ares may answer at once (a name it refuses, no memory): such a query did not start.
    starting_id_ = id;
    finished_while_starting_ = false;
    const std::string text(name);
    ares_query(channel_->channel, text.c_str(), kClassIn, type, &DnsQueries::OnAnswer,
               queries_.back().get());
    starting_id_ = 0;
    RearmTimer();
    // When Finish already ran inside ares_query the query is gone and no handler was called, so
    // the 0 returned is the caller's only notice.
    return finished_while_starting_ ? 0 : id;
}

void DnsQueries::CancelAll() {
    if (channel_->channel == nullptr) return;
    quiet_ = true;
    ares_cancel(channel_->channel);
    quiet_ = false;
    RearmTimer();
}

void DnsQueries::OnAnswer(void* arg, int status, int /*timeouts*/, unsigned char* answer,
                          int length) {
    auto* query = static_cast<Query*>(arg);
    query->owner->Finish(*query, status, answer, length);
}

void DnsQueries::Finish(Query& query, int status, const unsigned char* answer, int length) {
    // Copied first, because the erase below destroys the query.
    const std::uint16_t id = query.id;
    // Removed before the handlers run, so a handler sees the slot free in InFlight and may start
    // another Lookup.
    std::erase_if(queries_, [&](const auto& q) { return q.get() == &query; });
    if (id == starting_id_) {
        finished_while_starting_ = true;
        return;
    }
    if (quiet_) return;
    Outcome outcome = Outcome::Failed;
    if (status == ARES_SUCCESS) {
        outcome = Outcome::Answered;
        if (answer != nullptr && length > 0)
            for (const DnsRecord& record :
                 ParseAnswerRecords(answer, static_cast<std::size_t>(length)))
                if (on_record_) on_record_(id, record);
    } else if (status == ARES_ENOTFOUND || status == ARES_ENODATA) {
        outcome = Outcome::NoSuchName;
    }
    if (on_finished_) on_finished_(id, outcome);
}

void DnsQueries::OnSocketState(int fd, bool read, bool write) {
    // c-ares has no more interest in the socket, for instance because it is about to close it.
    if (!read && !write) {
        loop_.WatchSocket(fd, false, false, nullptr);
        return;
    }
    loop_.WatchSocket(fd, read, write, [this](int socket, bool readable, bool writable) {
        if (channel_->channel == nullptr) return;
        // ARES_SOCKET_BAD marks a direction that is not ready. Processing can change which
        // time-out comes next, hence the new timer afterwards.
        ares_process_fd(channel_->channel, readable ? socket : ARES_SOCKET_BAD,
                        writable ? socket : ARES_SOCKET_BAD);
        RearmTimer();
    });
}

void DnsQueries::RearmTimer() {
    if (channel_->channel == nullptr || queries_.empty()) {
        loop_.ArmTimer(std::chrono::milliseconds(-1), nullptr);
        return;
    }
    timeval wait{};
    if (ares_timeout(channel_->channel, nullptr, &wait) == nullptr) {
        loop_.ArmTimer(std::chrono::milliseconds(-1), nullptr);
        return;
    }
    // Rounded up: 1500 microseconds give 2 ms. Rounded down, the timer would fire before the
    // time-out is due and rearm with 0 ms over and over.
    const auto delay = std::chrono::milliseconds(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
    loop_.ArmTimer(delay, [this] {
        if (channel_->channel == nullptr) return;
        // With no socket given, c-ares only handles the queries whose time is up, retrying or
        // ending them.
        ares_process_fd(channel_->channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        RearmTimer();
    });
}
