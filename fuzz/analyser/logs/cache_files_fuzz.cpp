// Reads arbitrary bytes with the log sources' other readers of outside input; the first byte
// picks one: 0 a DnsCache.CSV line, 1 a SpamCache.CSV line, 2 a name server's reply. Checks what
// each promises: a DNS entry never holds a name that could break the file's lines, a spam line is
// lower case with its path after the fourth comma, and a reply gives only records it can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analyser/logs/dns_cache_file.h"
#include "analyser/logs/dns_queries.h"
#include "analyser/logs/spam_mgr.h"

namespace {

bool HasUpperCase(std::string_view text) {
    for (char c : text)
        if (c >= 'A' && c <= 'Z') return true;
    return false;
}

void DnsLine(std::string_view line) {
    const auto entry = DnsCacheFile::ParseLine(line);
    if (!entry) return;
    if (!DnsCacheFile::IsIpv4Address(entry->address)) std::abort();
    if (entry->host != "-" && !DnsCacheFile::IsValidHostName(entry->host)) std::abort();
    if (entry->host.find_first_of(",\r\n") != std::string::npos) std::abort();
}

void SpamLine(std::string_view line) {
    const auto entry = SpamMgr::ParseSpamLine(line);
    if (!entry) return;
    if (HasUpperCase(entry->host) || HasUpperCase(entry->path)) std::abort();
    if (entry->host.find(',') != std::string::npos) std::abort();
    if (entry->path == "-" || entry->path == "*") std::abort();
}

void Reply(const std::uint8_t* data, std::size_t size) {
    for (const DnsRecord& record : ParseAnswerRecords(data, size)) {
        if (record.type == DnsRecordType::kA) {
            if (!DnsCacheFile::IsIpv4Address(record.data)) std::abort();
        } else if (record.type != DnsRecordType::kCname && record.type != DnsRecordType::kPtr) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            DnsLine(rest);
            break;
        case 1:
            SpamLine(rest);
            break;
        default:
            Reply(data + 1, size - 1);
            break;
    }
    return 0;
}
