/*
 * Holds a constant row of browse settings for each protocol and finds the row by the library's
 * protocol or by a data source id. DesktopOriginOf picks the row for a side's parameters, lets the
 * row's origin function read the address, user and TLS kind, and then adds the row's schemes. The
 * origin functions leave the schemes unset, so callers should go through DesktopOriginOf.
 */
#include "transfer/client/browse/ui/browse_proto.h"

#include "facade/kt_tvx_host.h"
#include "facade/kt_view_ds.h"
#include "transfer/client/shell/command_ids.h"

namespace tarvex {

namespace {

// The pointer form of dynamic_cast gives null for another protocol's parameters, which becomes
// nullopt and not an exception.
std::optional<ServerOrigin> FtpOrigin(const KT_FileManParams& params) {
    const auto* ftp = dynamic_cast<const KT_FileManParamsFtp*>(&params);
    if (ftp == nullptr) return std::nullopt;
    const KT_TvxHost::FtpTls secured = KT_TvxHost::ftp_tls(ftp->security());
    // Whatever is neither kNone nor kImplicit counts as explicit TLS.
    const ServerTls tls = secured == KT_TvxHost::FtpTls::kNone       ? ServerTls::kNone
                          : secured == KT_TvxHost::FtpTls::kImplicit ? ServerTls::kImplicit
                                                                     : ServerTls::kExplicit;
    // An anonymous login leaves the user empty, whatever name the login data holds.
    return ServerOrigin{.tls = tls,
                        .address = ftp->addr_dst(),
                        .user = ftp->anonymous() ? KT_String() : ftp->ldata_ftp().user()};
}

std::optional<ServerOrigin> SftpOrigin(const KT_FileManParams& params) {
    const auto* sftp = dynamic_cast<const KT_FileManParamsSftp*>(&params);
    if (sftp == nullptr) return std::nullopt;
    // SFTP runs over SSH, which does its own encryption, so there is no TLS kind to report.
    return ServerOrigin{
        .tls = ServerTls::kNone, .address = sftp->addr_dst(), .user = sftp->ldata_sftp().user()};
}

std::optional<ServerOrigin> HttpOrigin(const KT_FileManParams& params) {
    const auto* http = dynamic_cast<const KT_FileManParamsHttp*>(&params);
    if (http == nullptr) return std::nullopt;
    // HTTPS starts TLS as soon as it connects, so any nonzero security is implicit; the explicit
    // kind does not occur here.
    return ServerOrigin{.tls = http->security() != 0 ? ServerTls::kImplicit : ServerTls::kNone,
                        .address = http->addr_dst(),
                        .user = http->ldata_http().user()};
}

// Fields a row leaves out keep their null or zero defaults, and the code relies on that: STD has
// no origin function and no connection menu title. The array lives for the whole program, so
// pointers and spans into it stay valid.
constexpr BrowseProtocol kRows[] = {
    {.type = KT_DS_NODE_STD,
     .side_class = "tarvex::CBrowseStd",
     .ds_menu = {.title = "STD"},
     .file_prop = {.permissions = &kAttributePage}},
    {.type = KT_DS_NODE_FTP,
     .side_class = "tarvex::CBrowseFtp",
     .ds_menu = {.title = "FTP", .extra = kBcCustomCommand},
     .conn_menu = {.title = "FTP Connection", .extra = kBcCustomCommand},
     .origin = FtpOrigin,
     .desktop = {.file = {"ftp", "ftpis", "ftps"},
                 .dir = {"ftp", "ftpis", "ftps"},
                 .anonymous_implied = true},
     .file_prop = {.server = true, .owner = true, .permissions = &kUnixModePage}},
    {.type = KT_DS_NODE_HTTP,
     .side_class = "tarvex::CBrowseHttp",
     .ds_menu = {.title = "HTTP", .extra = kBcCreateSiteMap},
     .conn_menu = {.title = "HTTP Connection"},
     .origin = HttpOrigin,
     .desktop = {.file = {"http", "https", "https"}, .dir = {"dav", "davs", "davs"}},
     .file_prop = {.server = true}},
    {.type = KT_DS_NODE_SFTP,
     .side_class = "tarvex::CBrowseSftp",
     .ds_menu = {.title = "SFTP"},
     .conn_menu = {.title = "SFTP Connection"},
     .origin = SftpOrigin,
     .desktop = {.file = {"sftp", "sftp", "sftp"}, .dir = {"sftp", "sftp", "sftp"}},
     .file_prop = {.server = true, .owner = true, .permissions = &kUnixPermPage}},
};

}  // namespace

std::span<const BrowseProtocol> BrowseProtocols() {
    return kRows;
}

// Rows are matched by type, not by position, so a protocol without a row gives null.
const BrowseProtocol* BrowseProtocolOf(const KT_Protocol* protocol) {
    if (protocol == nullptr) return nullptr;
    for (const BrowseProtocol& row : kRows) {
        if (row.type == protocol->type) return &row;
    }
    return nullptr;
}

const BrowseProtocol* BrowseProtocolOf(const KT_DsId& id) {
    if (!id.valid()) return nullptr;
    // An id kind that the library does not know needs no check here, as the pointer overload turns
    // a null protocol into a null row.
    return BrowseProtocolOf(KT_Protocols::find(static_cast<KT_DS_NODE_TYPE>(id.type())));
}

std::optional<ServerOrigin> DesktopOriginOf(const KT_FileManParams& params) {
    const BrowseProtocol* row = BrowseProtocolOf(KT_Protocols::find_man(params.type()));
    if (row == nullptr || row->origin == nullptr) return std::nullopt;
    std::optional<ServerOrigin> origin = row->origin(params);
    // Points at the static row and does not copy it. It is set only when the origin function gave
    // a server, since it can still return nullopt.
    if (origin) origin->schemes = &row->desktop;
    return origin;
}

}  // namespace tarvex
