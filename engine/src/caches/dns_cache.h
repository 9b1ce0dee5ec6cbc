// The reverse-DNS cache: address -> host name, kept for the whole program and written to
// DnsCache.CSV. The analyser loads the file, resolves addresses asynchronously and reports the
// answers; during a run the engine names every visitor from the cache, or resolves at once when
// blocking lookups are on.
#pragma once

#include <absl/container/node_hash_map.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lv2dll.h"
#include "string_pool.h"
#include "visits/records.h"

namespace lv2::caches {

// Digits and dots with exactly three dots.
[[nodiscard]] bool is_ip_address(std::string_view text);
// Digits, dots, "*" and "?": exactly three dots without wildcards, at most three with them.
[[nodiscard]] bool is_ip_address_or_pattern(std::string_view text);
// A host name that can be stored and written as it stands: not empty, at most 253 bytes, no
// comma, blank, control character or DEL. Any other name is kept as "-".
[[nodiscard]] bool is_storable_host_name(std::string_view name);

struct DnsEntry {
    std::string host;  // lower case; "-" when the lookup failed or was not done
    std::int64_t expiry = 0;
    std::int32_t flag = 0;  // 0: good, written to the file; other: kept in memory only
};

// How blocking lookups resolve an address; replaceable so tests never touch the network.
using ReverseResolver = std::optional<std::string> (*)(std::string_view address);
// getnameinfo on the IPv4 address; nullopt when it fails or the text is not dotted.
[[nodiscard]] std::optional<std::string> resolve_with_getnameinfo(std::string_view address);

class DnsCache {
public:
    // Creates the cache on first use and takes the current time; returns it.
    std::int64_t init_app(std::int64_t now);
    [[nodiscard]] bool exists() const { return exists_; }
    bool set_path(const char* path);
    [[nodiscard]] const std::string& path() const { return path_; }
    // lifetime: seconds added to now for an expiry of 1.
    bool add(std::string_view address, std::string_view host, std::int64_t expiry,
             std::int32_t flag, std::int64_t lifetime);
    std::int32_t check(const char* address);
    bool remove_pending(std::string_view address);
    bool clear();
    std::int32_t purge_dashes();
    // 2 + the entry lines written; 0 without path or cache, or when the file cannot be written.
    std::int32_t save() const;
    [[nodiscard]] std::string file_text() const;
    std::int32_t uninit_app();

    // The entry of an address, made when missing (blocking: resolved at once).
    const DnsEntry* lookup(std::string_view address, bool blocking, std::int64_t lifetime);
    void name_visitor(Visitor& visitor, bool blocking, std::int64_t lifetime);

    [[nodiscard]] const DnsEntry* find(std::string_view address) const;
    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] std::int64_t now() const { return now_; }
    void set_resolver(ReverseResolver resolver) { resolver_ = resolver; }

private:
    bool exists_ = false;
    std::int64_t now_ = 0;
    std::string path_;
    // Hashed for the lookup per visitor; entries stay put (callers keep DnsEntry pointers) and
    // the file lists them by address.
    absl::node_hash_map<std::string, DnsEntry, TextHash, std::equal_to<>> entries_;
    std::set<std::string, std::less<>> pending_;
    ReverseResolver resolver_ = &resolve_with_getnameinfo;
};

// The n-th (from 1) "nameserver" address of a resolv.conf text; nullopt when there is none.
[[nodiscard]] std::optional<std::string> nth_name_server(std::string_view resolv_conf, int n);

}  // namespace lv2::caches
