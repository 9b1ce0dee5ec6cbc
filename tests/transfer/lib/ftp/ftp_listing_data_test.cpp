// Real-world listing lines (data/listings.tsv, sources in data/SOURCES.md) through the parsers of
// their server types: every good line gives its entry, every bad line is skipped and counted.
// Where a source expects what the parsers' rules do not give, the case is listed in kDiffers with
// the result the rules give and why.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/kt_utf8.h"
#include "ftp/kt_ftp_server.h"

namespace ftp_listing_data_test {

struct Row {
    std::string id, dialect, kind;
    bool good = false;
    std::vector<std::string> lines;
    std::string name, is_dir, is_link, size, perms, target, date;  // "\N": not stated
};

constexpr const char* kNone = "\\N";

std::string bytes_of_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<Row> load() {
    std::ifstream in(TVX_FTP_DATA "/listings.tsv", std::ios::binary);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string part;
        while (std::getline(s, part, '\t')) f.push_back(part);
        if (f.size() != 12) {
            ADD_FAILURE() << "bad fixture row: " << line;
            continue;
        }
        Row r;
        r.id = f[0];
        r.dialect = f[1];
        r.kind = f[3];
        r.good = f[2] == "1";
        std::stringstream hx(f[4]);
        while (std::getline(hx, part, ',')) r.lines.push_back(bytes_of_hex(part));
        r.name = f[5];
        r.is_dir = f[6];
        r.is_link = f[7];
        r.size = f[8];
        r.perms = f[9];
        r.target = f[10];
        r.date = f[11];
        rows.push_back(std::move(r));
    }
    return rows;
}

unsigned server_type(const std::string& dialect) {
    if (dialect == "unix") return KT_FTP_SRV_UNIX;
    if (dialect == "nt") return KT_FTP_SRV_WINNT;
    if (dialect == "vms") return KT_FTP_SRV_VMS;
    if (dialect == "netware") return KT_FTP_SRV_NETWARE;
    if (dialect == "vm") return KT_FTP_SRV_VM;
    return KT_FTP_SRV_GENERIC;  // dialects without a parser of their own
}

std::string utf8(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}

// The entry's date in the precision the expectation states.
std::string date_as(const KT_Time& t, const std::string& expected) {
    if (!t.valid()) return "invalid";
    char buf[64];
    if (expected.rfind("--", 0) == 0) {
        std::snprintf(buf, sizeof buf, "--%02u-%02uT%02u:%02u", t.month(), t.day(), t.hour(),
                      t.minute());
    } else if (expected.find('T') == std::string::npos) {
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", t.year(), t.month(), t.day());
    } else if (expected.size() > 16) {
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u", t.year(), t.month(),
                      t.day(), t.hour(), t.minute(), t.second());
    } else {
        std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u", t.year(), t.month(), t.day(),
                      t.hour(), t.minute());
    }
    return buf;
}

// What the parsers make of a row, in the form of the expectation.
std::string result(const Row& r, const KT_FtpListing& l) {
    if (l.entries.size() != 1)
        return "entries=" + std::to_string(l.entries.size()) +
               " unparsed=" + std::to_string(l.unparsed) + " dropped=" + std::to_string(l.dropped);
    const KT_FileDataExt& e = l.entries[0];
    std::string name = utf8(e.name());
    if (r.dialect == "vms" && !e.is_dir()) {
        // The rules keep a VMS file's version ";N"; the sources' names leave it out.
        const std::size_t semi = name.rfind(';');
        if (semi != std::string::npos) name.resize(semi);
    }
    std::string perms = utf8(e.accf());
    if (r.dialect == "netware" && !perms.empty()) perms.erase(0, 1);  // the type letter leads
    std::string out = name + "|" + (e.is_dir() ? "1" : "0") + "|" + (e.is_lnk() ? "1" : "0");
    // VM/CMS sizes are estimates and NT folders have none: the sources state no size.
    out += "|" + (r.size == kNone ? std::string(kNone) : std::to_string(e.size()));
    out += "|" + (r.perms == kNone && perms.empty() ? std::string(kNone) : perms);
    out += "|" + (r.target == kNone && e.lnk().empty() ? std::string(kNone) : utf8(e.lnk()));
    out += "|" + (r.date == kNone ? std::string(kNone) : date_as(e.time(), r.date));
    return out;
}

std::string expected(const Row& r) {
    return r.name + "|" + r.is_dir + "|" + r.is_link + "|" + r.size + "|" + r.perms + "|" +
           r.target + "|" + r.date;
}

struct Differs {
    const char* id;
    const char* result;  // what the parsers give
    const char* why;
};

// Good lines whose expectation the parsers' rules do not meet.
const Differs kDiffers[] = {
#include "ftp_listing_differs.inc"
};

// Lines of dialects without a parser of their own that the UNIX layouts take.
const Differs kOtherParsed[] = {
#include "ftp_listing_other.inc"
};

TEST(FtpListingData, EveryLineParsesOrIsCounted) {
    const std::vector<Row> rows = load();
    ASSERT_GT(rows.size(), 300u);
    std::map<std::string, const Differs*> differs;
    for (const Differs& d : kDiffers) differs[d.id] = &d;
    for (const Differs& d : kOtherParsed) differs[d.id] = &d;
    std::set<std::string> used;
    for (const Row& r : rows) {
        auto srv = KT_FtpServer::create(server_type(r.dialect));
        KT_FtpListReader reader(*srv);
        for (const std::string& l : r.lines) reader.line(l);
        const KT_FtpListing listing = reader.finish();
        const std::string got = result(r, listing);
        const auto d = differs.find(r.id);
        if (d != differs.end()) {
            used.insert(r.id);
            EXPECT_EQ(got, d->second->result) << r.id << " (" << d->second->why << ")";
            continue;
        }
        if (r.good && r.dialect != "other") {
            EXPECT_EQ(got, expected(r)) << r.id;
            continue;
        }
        // Bad lines and other dialects: no entry, and the line is counted.
        EXPECT_TRUE(listing.entries.empty()) << r.id << ": " << got;
        EXPECT_GE(listing.unparsed + listing.dropped, 1u) << r.id;
    }
    for (const auto& [id, d] : differs) EXPECT_TRUE(used.count(id)) << "unused case " << id;
}

}  // namespace ftp_listing_data_test
