/*
 * Binds each listed file-manager kind to a row of plain function pointers, so a caller can create
 * a manager, reach its tree or count its connections without naming the concrete class. The
 * templates supply those pointers, and of() looks a row up through find() with the manager's own
 * kind.
 */
#include "engine/kt_protocol_engine.h"

#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_sftp.h"
#include "engine/kt_file_man_std.h"

namespace {

template <class Man>
std::unique_ptr<KT_FileManCommon> proto_new_file_man(const KT_FileManId& id) {
    return std::make_unique<Man>(id);
}

template <class Man>
KT_FileTree* proto_tree(KT_FileManCommon& man) {
    auto* m = dynamic_cast<Man*>(&man);
    return m ? &m->tree() : nullptr;
}

template <class Man>
unsigned proto_conns(KT_FileManCommon& man) {
    auto* m = dynamic_cast<Man*>(&man);
    return m ? m->user().conns() : 0;
}

// Fills the local row so that its pointer is not null: code that goes over all rows can call conns
// without testing it first.
unsigned proto_no_conns(KT_FileManCommon&) {
    return 0;
}

constexpr KT_ProtocolEngine kProtocolEngineRows[] = {
    {.man_type = KT_FILE_MAN_STD,
     .new_file_man = proto_new_file_man<KT_FileManStd>,
     .tree = proto_tree<KT_FileManStd>,
     .conns = proto_no_conns},
    {.man_type = KT_FILE_MAN_FTP,
     .new_file_man = proto_new_file_man<KT_FileManFtp>,
     .tree = proto_tree<KT_FileManFtp>,
     .conns = proto_conns<KT_FileManFtp>},
    {.man_type = KT_FILE_MAN_HTTP,
     .new_file_man = proto_new_file_man<KT_FileManHttp>,
     .tree = proto_tree<KT_FileManHttp>,
     .conns = proto_conns<KT_FileManHttp>},
    {.man_type = KT_FILE_MAN_SFTP,
     .new_file_man = proto_new_file_man<KT_FileManSftp>,
     .tree = proto_tree<KT_FileManSftp>,
     .conns = proto_conns<KT_FileManSftp>},
};

}  // namespace

std::span<const KT_ProtocolEngine> KT_ProtocolEngine::all() {
    return kProtocolEngineRows;
}

const KT_ProtocolEngine* KT_ProtocolEngine::find(KT_FILE_MAN_TYPE type) {
    // The result points into the constant table, so it stays valid while the program runs and is
    // never to be freed.
    for (const KT_ProtocolEngine& row : kProtocolEngineRows)
        if (row.man_type == type) return &row;
    return nullptr;
}

const KT_ProtocolEngine* KT_ProtocolEngine::of(const KT_FileManCommon& man) {
    return find(man.type());
}
