#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kt_path.h"
#include "core/kt_storage.h"
#include "log_capture.h"

namespace path_test {

std::vector<std::string> names(const KT_PathDef& p) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < p.entries(); ++i) out.push_back(u8(p.at(i)));
    return out;
}

KT_PathDef path_of(std::initializer_list<const char16_t*> list) {
    KT_PathDef p;
    for (const char16_t* n : list) EXPECT_TRUE(p.append(KT_String(n)));
    return p;
}

TEST(KtPathMan, SplitPath) {
    struct Row {
        const char16_t* text;
        char16_t par;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {u"/a/b", 0, {"/", "a", "b"}},
        {u"a/b/", 0, {"a", "b"}},
        {u"a//b", 0, {"a", "", "b"}},
        {u"a/b?x=1/2", u'?', {"a", "b?x=1/2"}},
        {u"", 0, {}},
        {u"/", 0, {"/"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(u8(KT_String(r.text)));
        KT_PathMan man(u'/');
        man.set_par_sep(r.par);
        KT_PathDef p = path_of({u"stale"});
        ASSERT_TRUE(man.split_path(KT_String(r.text), p));
        EXPECT_EQ(names(p), r.expected);
        EXPECT_FALSE(p.has_prefix());
    }
}

TEST(KtPathMan, BuildPath) {
    KT_PathMan man(u'/');
    KT_String text(u"stale");
    ASSERT_TRUE(man.build_path(text, path_of({u"/", u"a", u"b"}), false, 0));
    EXPECT_EQ(u8(text), "/a/b");
    ASSERT_TRUE(man.build_path(text, path_of({u"a", u"", u"b"}), false, 0));
    EXPECT_EQ(u8(text), "a/b");
    ASSERT_TRUE(man.build_path(text, path_of({u"a", u"b", u"c"}), false, 2));
    EXPECT_EQ(u8(text), ".../c");
    ASSERT_TRUE(man.build_path(text, KT_PathDef(), false, 0));
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(man.build_path(text, path_of({u"a"}), KT_String(u"f.txt"), false, 0));
    EXPECT_EQ(u8(text), "a/f.txt");
    LogCapture log;
    EXPECT_FALSE(man.build_path(text, path_of({u"a"}), KT_String(), false, 0));
    EXPECT_EQ(u8(text), "a/f.txt") << "a refused build leaves the text";

    KT_PathMan dav(u'/');
    dav.set_dir_pre(KT_String(u"http://h"));
    ASSERT_TRUE(dav.build_path(text, path_of({u"a"}), true, 0));
    EXPECT_EQ(u8(text), "http://h/a");
    KT_PathDef with_pre = path_of({u"a"});
    ASSERT_TRUE(with_pre.set_dir_pre(dav));
    ASSERT_TRUE(dav.build_path(text, with_pre, false, 0));
    EXPECT_EQ(u8(text), "a");
}

TEST(KtPathMan, Classify) {
    KT_PathMan man(u'/');
    KT_String base;
    EXPECT_TRUE(man.is_dir_std(KT_String(u"a/")));
    EXPECT_TRUE(man.is_dir_nwd(KT_String(u"a/."), &base));
    EXPECT_EQ(u8(base), "a/");
    EXPECT_TRUE(man.is_dir_undef(KT_String(u"a/*"), &base));
    EXPECT_TRUE(man.is_dir_parent(KT_String(u"a/.."), &base));
    EXPECT_EQ(u8(base), "a/");
    EXPECT_FALSE(man.is_dir(KT_String(u"..")));
    EXPECT_TRUE(man.is_file(KT_String(u"a/b")));
    EXPECT_FALSE(man.is_file(KT_String()));
    EXPECT_TRUE(man.is_abs(KT_String(u"/x")));
    EXPECT_FALSE(man.is_abs(KT_String(u"x/")));
    EXPECT_EQ(u8(man.compl_dir(KT_String(u"a///"))), "a/");
    EXPECT_EQ(u8(man.compl_dir(KT_String(u"a"))), "a/");
    EXPECT_TRUE(man.compl_dir(KT_String()).empty());
    KT_PathMan win(u'\\');
    EXPECT_TRUE(win.is_abs(KT_String(u"C:\\x")));
    EXPECT_FALSE(win.is_abs(KT_String(u"C:")));
    EXPECT_FALSE(win.is_abs(KT_String(u"\\\\server\\share")));
}

TEST(KtPathDef, Validate) {
    struct Row {
        std::vector<const char16_t*> in;
        bool ok;
        std::vector<std::string> out;  // the path afterwards (unchanged when refused)
    };
    const Row rows[] = {
        {{u"a", u"b", u".."}, true, {"a"}},
        {{u"a", u".."}, false, {"a", ".."}},
        {{u".", u"x"}, true, {"x"}},
        {{u"/", u"a", u"..", u".."}, false, {"/", "a", "..", ".."}},
        {{u"/", u"..", u"etc"}, false, {"/", "..", "etc"}},
        {{u"/", u"a", u"b", u"..", u"c"}, true, {"/", "a", "c"}},
        {{u"."}, false, {"."}},
    };
    LogCapture log;
    for (const auto& r : rows) {
        KT_PathDef p;
        for (const char16_t* n : r.in) ASSERT_TRUE(p.append(KT_String(n)));
        EXPECT_EQ(p.validate(), r.ok);
        EXPECT_EQ(names(p), r.out);
    }
    KT_PathDef dav = path_of({u"a", u"b", u"*"});
    ASSERT_TRUE(dav.validate_dav());
    EXPECT_EQ(names(dav), (std::vector<std::string>{"a", "b"}));
}

TEST(KtPathDef, PrefixRules) {
    KT_PathMan none(u'/');
    KT_PathMan dav(u'/');
    dav.set_dir_pre(KT_String(u"pre"));
    KT_PathDef p = path_of({u"a"});
    ASSERT_TRUE(p.set_dir_pre(none));
    EXPECT_FALSE(p.has_prefix()) << "a syntax without prefix changes nothing";
    ASSERT_TRUE(p.set_dir_pre(dav));
    EXPECT_TRUE(p.has_prefix());
    EXPECT_EQ(u8(p.first()), "a");
    LogCapture log;
    EXPECT_FALSE(p.set_dir_pre(dav)) << "a second prefix is refused";
    EXPECT_FALSE(p.prepend(KT_String(u"x"), true));
    ASSERT_TRUE(p.del_dir_pre(dav));
    EXPECT_EQ(names(p), std::vector<std::string>{"a"});
    ASSERT_TRUE(p.set_dir_pre(dav));
    ASSERT_TRUE(p.remove_last());
    ASSERT_TRUE(p.remove_last());
    EXPECT_FALSE(p.has_prefix()) << "emptying the path clears the flag";
}

// Assignment between paths of every relation of lengths (into an empty one, one as long, a longer
// and a shorter one, from an empty one), with and without the prefix flag: the target holds the
// source's names and flag, stays its own (the source changed afterwards leaves it as it is) and
// grows on appends afterwards.
TEST(KtPathDef, AssignmentTakesTheNamesAndTheFlag) {
    KT_PathMan dav(u'/');
    dav.set_dir_pre(KT_String(u"pre"));
    struct Row {
        std::initializer_list<const char16_t*> target;
        bool target_prefix;
        std::initializer_list<const char16_t*> source;
        bool source_prefix;
    };
    const Row rows[] = {
        {{}, false, {u"a", u"b", u"c"}, false},
        {{}, false, {u"a", u"b"}, true},
        {{u"x", u"y", u"z"}, false, {u"a", u"b", u"c"}, true},
        {{u"x", u"y", u"z"}, true, {u"a", u"b", u"c"}, false},
        {{u"x", u"y", u"z", u"v", u"w"}, true, {u"a", u"b"}, false},
        {{u"x"}, false, {u"a", u"b", u"c", u"d", u"e", u"f"}, false},
        {{u"x", u"y"}, true, {}, false},
    };
    for (const auto& r : rows) {
        KT_PathDef source = path_of(r.source);
        if (r.source_prefix) {
            ASSERT_TRUE(source.set_dir_pre(dav));
        }
        KT_PathDef target = path_of(r.target);
        if (r.target_prefix) {
            ASSERT_TRUE(target.set_dir_pre(dav));
        }
        SCOPED_TRACE(testing::Message() << r.target.size() << " names <- " << r.source.size());
        const std::vector<std::string> expected = names(source);
        target = source;
        EXPECT_EQ(names(target), expected);
        EXPECT_EQ(target.has_prefix(), r.source_prefix);
        if (!source.empty()) {
            ASSERT_TRUE(source.remove_last());
        }
        ASSERT_TRUE(source.append(KT_String(u"changed")));
        EXPECT_EQ(names(target), expected) << "the target shares nothing with the source";
        for (const char16_t* more : {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6", u"m7", u"m8", u"m9"})
            ASSERT_TRUE(target.append(KT_String(more)));
        std::vector<std::string> grown = expected;
        for (const char* more : {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"})
            grown.emplace_back(more);
        EXPECT_EQ(names(target), grown);
        KT_PathDef again = path_of({u"q"});
        again = target;
        EXPECT_EQ(again, target);
    }
}

TEST(KtPathDef, EqualityAndParents) {
    const KT_PathDef a = path_of({u"a"});
    const KT_PathDef abc = path_of({u"a", u"b", u"c"});
    KT_String child;
    EXPECT_TRUE(a.is_parent(abc, true, &child));
    EXPECT_EQ(u8(child), "b");
    EXPECT_FALSE(path_of({u"a", u"b"}).is_parent(a, true, nullptr));
    EXPECT_TRUE(a.is_parent(a, true, nullptr));
    EXPECT_TRUE(path_of({u"A", u"x"}).is_equal(path_of({u"a", u"y"}), false, true));
    EXPECT_FALSE(path_of({u"A", u"x"}).is_equal(path_of({u"a", u"y"}), true, true));
    EXPECT_TRUE(path_of({u"b"}) < path_of({u"a", u"a"})) << "fewer names first";
    EXPECT_TRUE(path_of({u"a", u"a"}) < path_of({u"a", u"b"}));
    EXPECT_EQ(abc, path_of({u"a", u"b", u"c"}));
}

TEST(KtPathDef, BinaryRoundTripAndCorruptForms) {
    KT_PathMan dav(u'/');
    dav.set_dir_pre(KT_String(u"pre"));
    KT_PathDef p = path_of({u"a", u"", u"\u00e9t\u00e9"});
    ASSERT_TRUE(p.set_dir_pre(dav));
    KT_Stream s;
    ASSERT_TRUE(p.write_bin(s));
    KT_Stream copy(s);
    KT_PathDef back;
    ASSERT_TRUE(back.read_bin(s));
    EXPECT_TRUE(back.has_prefix());
    EXPECT_EQ(names(back), names(p));

    LogCapture log;
    KT_PathDef kept = path_of({u"kept"});
    KT_Stream cut(copy);
    ASSERT_TRUE(cut.remove(0));
    KT_Stream shorter;
    ASSERT_TRUE(shorter.append(copy.data(), copy.length() - 1));
    EXPECT_FALSE(kept.read_bin(shorter));
    EXPECT_EQ(names(kept), std::vector<std::string>{"kept"}) << "never half applied";
    const unsigned char flag_without_names[] = {1, 0, 0, 0, 0};
    KT_Stream bad;
    ASSERT_TRUE(bad.append(flag_without_names, sizeof flag_without_names));
    EXPECT_FALSE(kept.read_bin(bad));

    KT_PathDefDir dir(path_of({u"x"}), true);
    KT_Stream d;
    ASSERT_TRUE(dir.write_bin(d));
    KT_PathDefDir dir_back;
    ASSERT_TRUE(dir_back.read_bin(d));
    EXPECT_TRUE(dir_back == dir);
    EXPECT_TRUE(KT_PathDefDir(path_of({u"z"}), false) < dir) << "files before folders";
}

}  // namespace path_test
