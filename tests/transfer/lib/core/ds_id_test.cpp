// Identities of data sources and file-manager instances: equality, validity, the instance text
// and the binary form that journals and messages carry.
#include <gtest/gtest.h>

#include <cstring>

#include "core/kt_ds_id.h"
#include "core/kt_storage.h"

namespace ds_id_test {

// Each row changes exactly one field of the base, so a failure names the field that the comparison
// ignored. Letter case counts as a difference in names: "Site" is not "SITE", and "Anonymous" is
// not "anonymous".
TEST(DsIdTest, EqualityTakesEveryField) {
    const KT_DsId base(2, u"SITE", u"HOST", u"anonymous", 1);
    EXPECT_EQ(base, KT_DsId(2, u"SITE", u"HOST", u"anonymous", 1));
    struct Row {
        KT_DsId other;
        const char* what;
    };
    const Row rows[] = {
        {KT_DsId(3, u"SITE", u"HOST", u"anonymous", 1), "type"},
        {KT_DsId(2, u"SITE", u"HOST", u"anonymous", 0), "subtype"},
        {KT_DsId(2, u"Site", u"HOST", u"anonymous", 1), "name1 case"},
        {KT_DsId(2, u"SITE", u"HOST2", u"anonymous", 1), "name2"},
        {KT_DsId(2, u"SITE", u"HOST", u"Anonymous", 1), "name3 case"},
    };
    for (const Row& r : rows) EXPECT_FALSE(base == r.other) << r.what;
}

TEST(DsIdTest, ValidityAndInstances) {
    EXPECT_FALSE(KT_DsId().valid());
    EXPECT_TRUE(KT_DsId(1, u"MY COMPUTER", u"", u"").valid());
    const KT_DsId ds(2, u"A", u"B", u"C");
    // A manager id is valid only when its data source is valid and its instance is not 0; the two
    // failing cases here each break one half.
    EXPECT_FALSE(KT_FileManId(ds, 0).valid_man());
    EXPECT_TRUE(KT_FileManId(ds, 1).valid_man());
    EXPECT_FALSE(KT_FileManId(KT_DsId(), 4).valid_man());
    EXPECT_FALSE(KT_FileManId(ds, 1) == KT_FileManId(ds, 2));
    EXPECT_TRUE(KT_FileManId(ds, 2) == KT_FileManId(ds, 2));
    // The ids are unequal, yet neither sorts before the other: the ordering does not look at the
    // instance. A std::map or std::set keyed with this operator would take both for one key.
    EXPECT_FALSE(KT_FileManId(ds, 1) < KT_FileManId(ds, 2));
    EXPECT_FALSE(KT_FileManId(ds, 2) < KT_FileManId(ds, 1));
    EXPECT_EQ(KT_String(KT_FileManId(ds, 3)), KT_String(u"#3"));
    EXPECT_EQ(KT_String(KT_FileManId(ds, 0)), KT_String(u"#0"));
    EXPECT_EQ(KT_String(KT_FileManId(ds, 4294967295u)), KT_String(u"#4294967295"));
}

TEST(DsIdTest, BinaryFormIsExactAndRoundTrips) {
    // Numbers are stored low byte first, so 0x0102 becomes 02 01. A name is a four-byte count of
    // UTF-16 units, not bytes, followed by the units: "ab" gives count 2 and four bytes, and an
    // empty name is the count alone. The total is 3 + 6 + 4 + 8 + 4 = 25 bytes.
    const KT_FileManId id(KT_DsId(0x0102, u"N", u"", u"ab", 3), 0x0A0B0C0D);
    KT_Stream out(64);
    ASSERT_TRUE(id.write_bin(out));
    const unsigned char expected[] = {0x02, 0x01, 0x03,                       // type, subtype
                                      1,    0,    0,    0,   'N', 0,          // name1
                                      0,    0,    0,    0,                    // name2
                                      2,    0,    0,    0,   'a', 0, 'b', 0,  // name3
                                      0x0D, 0x0C, 0x0B, 0x0A};                // instance
    ASSERT_EQ(out.length(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(out.data(), expected, sizeof expected));
    KT_FileManId back;
    ASSERT_TRUE(back.read_bin(out));
    EXPECT_TRUE(back == id);
}

TEST(DsIdTest, ShortStorageFailsAndKeepsTheValue) {
    const KT_DsId id(4, u"WEB", u"HOST", u"");
    KT_Stream whole(64);
    ASSERT_TRUE(id.write_bin(whole));
    // By the layout checked in the test before, the whole form takes 29 bytes. The cuts fall
    // inside the type, between the subtype and the first count, and one byte short of the end.
    for (std::size_t keep : {std::size_t{1}, std::size_t{3}, whole.length() - 1}) {
        KT_Stream cut(64);
        ASSERT_TRUE(cut.append(whole.data(), keep));
        KT_DsId back(1, u"OLD", u"", u"");
        EXPECT_FALSE(back.read_bin(cut)) << keep;
        // The failed read must leave the old value whole, not a mix of old and new fields.
        EXPECT_TRUE(back == KT_DsId(1, u"OLD", u"", u"")) << keep;
    }
    // The stream holds a full data-source id but no instance, so the manager id fails at its last
    // field and must keep instance 7.
    KT_Stream no_impl(64);
    ASSERT_TRUE(no_impl.append(whole));
    KT_FileManId man(KT_DsId(1, u"OLD", u"", u""), 7);
    EXPECT_FALSE(man.read_bin(no_impl));
    EXPECT_EQ(man.impl(), 7u);
}

}  // namespace ds_id_test
