// KT_ProtocolEngine: the engine's part of a protocol's descriptor (KT_Protocol,
// `model/kt_protocol.h`), found by the same file-manager kind: the factory of its file
// manager, which makes the protocol's workers (`create_grell`), each owning the protocol's own
// manager (KT_FtpMan, KT_SftpMan, KT_HttpMan), and what the library's top object asks every
// file manager alike.
#pragma once

#include <memory>
#include <span>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "model/kt_fman_params.h"
#include "model/kt_protocol.h"

class KT_FileManCommon;
class KT_FileTree;

struct KT_API KT_ProtocolEngine {
    KT_FILE_MAN_TYPE man_type = KT_FILE_MAN_STD;
    std::unique_ptr<KT_FileManCommon> (*new_file_man)(const KT_FileManId& id) = nullptr;
    // The manager's cached directory tree; null when the manager is of another kind.
    KT_FileTree* (*tree)(KT_FileManCommon& man) = nullptr;
    // The count of the manager's open network operations (0 for the local computer).
    unsigned (*conns)(KT_FileManCommon& man) = nullptr;

    // Every row, in the order of KT_Protocols::all().
    static std::span<const KT_ProtocolEngine> all();
    // Null for a kind without a file manager.
    static const KT_ProtocolEngine* find(KT_FILE_MAN_TYPE type);
    // The row of the manager's own kind; null for a manager of no protocol (the transfer
    // manager).
    static const KT_ProtocolEngine* of(const KT_FileManCommon& man);
};
