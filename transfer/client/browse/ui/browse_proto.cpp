#include "transfer/client/browse/ui/browse_proto.h"

#include "facade/kt_tvx_host.h"
#include "facade/kt_view_ds.h"

namespace tarvex {

namespace {

std::optional<ServerOrigin> FtpOrigin(const KT_FileManParams& params) {
    const auto* ftp = dynamic_cast<const KT_FileManParamsFtp*>(&params);
    if (ftp == nullptr) return std::nullopt;
    const KT_TvxHost::FtpTls secured = KT_TvxHost::ftp_tls(ftp->security());
    const ServerTls tls = secured == KT_TvxHost::FtpTls::kNone       ? ServerTls::kNone
                          : secured == KT_TvxHost::FtpTls::kImplicit ? ServerTls::kImplicit
                                                                     : ServerTls::kExplicit;
    return ServerOrigin{.kind = ServerKind::kFtp,
                        .tls = tls,
                        .address = ftp->addr_dst(),
                        .user = ftp->anonymous() ? KT_String() : ftp->ldata_ftp().user()};
}

std::optional<ServerOrigin> SftpOrigin(const KT_FileManParams& params) {
    const auto* sftp = dynamic_cast<const KT_FileManParamsSftp*>(&params);
    if (sftp == nullptr) return std::nullopt;
    return ServerOrigin{.kind = ServerKind::kSftp,
                        .tls = ServerTls::kNone,
                        .address = sftp->addr_dst(),
                        .user = sftp->ldata_sftp().user()};
}

std::optional<ServerOrigin> HttpOrigin(const KT_FileManParams& params) {
    const auto* http = dynamic_cast<const KT_FileManParamsHttp*>(&params);
    if (http == nullptr) return std::nullopt;
    return ServerOrigin{.kind = ServerKind::kHttp,
                        .tls = http->security() != 0 ? ServerTls::kImplicit : ServerTls::kNone,
                        .address = http->addr_dst(),
                        .user = http->ldata_http().user()};
}

constexpr BrowseProtocol kProtocols[] = {
    {.side = SideKind::kLocal, .side_class = "tarvex::CBrowseStd"},
    {.side = SideKind::kFtp, .side_class = "tarvex::CBrowseFtp", .origin = FtpOrigin},
    {.side = SideKind::kSftp, .side_class = "tarvex::CBrowseSftp", .origin = SftpOrigin},
    {.side = SideKind::kHttp, .side_class = "tarvex::CBrowseHttp", .origin = HttpOrigin},
};

}  // namespace

const BrowseProtocol* BrowseProtocolOf(SideKind side) {
    for (const BrowseProtocol& row : kProtocols) {
        if (row.side == side) return &row;
    }
    return nullptr;
}

}  // namespace tarvex
