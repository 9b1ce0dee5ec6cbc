// The engine's rows of the protocol table: every protocol has one, and its factory makes a file
// manager of that protocol whose tree and connection count the rows reach, so the library's top
// object needs no list of manager classes.

#include <gtest/gtest.h>

#include <memory>

#include "engine/kt_file_man_common.h"
#include "engine/kt_protocol_engine.h"
#include "model/kt_protocol.h"
#include "test_text.h"

TEST(ProtocolEngineTest, EveryProtocolMakesAFileManagerOfItsKind) {
    ASSERT_EQ(KT_ProtocolEngine::all().size(), KT_Protocols::all().size());
    for (const KT_Protocol& p : KT_Protocols::all()) {
        const std::string word = u8(KT_String(p.word));
        const KT_ProtocolEngine* row = KT_ProtocolEngine::find(p.man_type);
        ASSERT_NE(row, nullptr) << word;
        ASSERT_NE(row->new_file_man, nullptr) << word;
        const std::unique_ptr<KT_FileManCommon> man = row->new_file_man(KT_FileManId());
        ASSERT_NE(man, nullptr) << word;
        EXPECT_EQ(man->type(), p.man_type) << word;
        EXPECT_EQ(KT_ProtocolEngine::of(*man), row) << word;
        EXPECT_NE(row->tree(*man), nullptr) << word;
        EXPECT_EQ(row->conns(*man), 0u) << word << ": a new manager has no connection open";
    }
    EXPECT_EQ(KT_ProtocolEngine::find(static_cast<KT_FILE_MAN_TYPE>(0)), nullptr);
}

TEST(ProtocolEngineTest, ARowRefusesAManagerOfAnotherKind) {
    const KT_ProtocolEngine* ftp = KT_ProtocolEngine::find(KT_FILE_MAN_FTP);
    const KT_ProtocolEngine* local = KT_ProtocolEngine::find(KT_FILE_MAN_STD);
    ASSERT_NE(ftp, nullptr);
    ASSERT_NE(local, nullptr);
    const std::unique_ptr<KT_FileManCommon> man = local->new_file_man(KT_FileManId());
    EXPECT_EQ(ftp->tree(*man), nullptr);
    EXPECT_EQ(ftp->conns(*man), 0u);
}

// A file manager names its own row, which the transfer engine asks whether a side is the local
// file system; a queue of no data source names none.
TEST(ProtocolEngineTest, AManagerNamesItsProtocol) {
    for (const KT_Protocol& p : KT_Protocols::all()) {
        const std::string word = u8(KT_String(p.word));
        const std::unique_ptr<KT_FileManCommon> man =
            KT_ProtocolEngine::find(p.man_type)->new_file_man(KT_FileManId());
        EXPECT_EQ(man->protocol(), &p) << word;
        EXPECT_EQ(man->can(KT_PROTO_CAP_LOCAL), p.type == KT_DS_NODE_STD) << word;
    }
}
