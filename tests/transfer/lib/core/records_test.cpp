/*
 * Checks the records that keep rules and options: destination file rules and renaming, SET lines,
 * the ASCII extension list, layouts and file edit rules. Objects are filled through setters,
 * written to a KT_Stream as text or binary, then read back and compared. Damaged input is tried as
 * well, and the object read into must come out unchanged. text_of turns a stream into a comparable
 * string, and entry builds the file records that the rule and transfer mode tests ask about. A
 * LogCapture stands ahead of the calls that are expected to fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/kt_file_data.h"
#include "core/kt_opts.h"
#include "log_capture.h"
#include "model/kt_dst_rules.h"
#include "model/kt_file_edit.h"
#include "model/kt_layout.h"

namespace records_test {

// An empty stream can have a null data(), so it is answered before a std::string is built from the
// pointer.
std::string text_of(const KT_Stream& s) {
    return s.empty() ? std::string()
                     : std::string(reinterpret_cast<const char*>(s.data()), s.length());
}

// Without size_known the record still carries the number but lacks KT_FD_SZ_EXACT, and the size
// rules then treat the size as unknown.
KT_FileDataExt entry(const char16_t* name, std::int64_t size, bool size_known) {
    KT_FileDataExt e(KT_String(name), KT_String(), size, KT_String(), KT_String(), KT_String(),
                     KT_Time(), KT_String(), KT_String());
    if (size_known) e.add_flags(KT_FD_SZ_EXACT);
    return e;
}

TEST(KtDstRules, InUseAndMatching) {
    KT_DstFileRules rule;
    EXPECT_FALSE(rule.set());
    // A size type alone puts the rule in use, even with the size still 0 and no file types given.
    rule.set_sz_type(KT_DST_SZ_OR_BELOW);
    EXPECT_TRUE(rule.set()) << "size type 1 with size 0 is in use";
    // Blanks around a pattern and the empty item between the commas must not matter: the list acts
    // as *.txt and *.LOG.
    rule.set_file_types(KT_String(u" *.txt , ,*.LOG"));
    rule.set_sz(1000);
    // The AND types need both the name and the size to match. With the limit at 1000, a.txt of 10
    // bytes passes and a.txt of 5000 bytes fails, and an unknown size fails even though the name
    // fits.
    rule.set_sz_type(KT_DST_SZ_AND_BELOW);
    EXPECT_TRUE(rule.matches(entry(u"a.txt", 10, true), true));
    EXPECT_FALSE(rule.matches(entry(u"a.txt", 10, false), true)) << "size unknown";
    EXPECT_FALSE(rule.matches(entry(u"a.txt", 5000, true), true));
    // The second argument asks for case-sensitive matching: x.log meets the pattern *.LOG when it
    // is false and misses it when it is true.
    EXPECT_TRUE(rule.matches(entry(u"x.log", 10, true), false)) << "case rule of the request";
    EXPECT_FALSE(rule.matches(entry(u"x.log", 10, true), true));
    // The OR types need just one side: a.txt of 5000 bytes matches by name, a.bin of 10 bytes by
    // size.
    rule.set_sz_type(KT_DST_SZ_OR_BELOW);
    EXPECT_TRUE(rule.matches(entry(u"a.txt", 5000, true), true));
    EXPECT_TRUE(rule.matches(entry(u"a.bin", 10, true), true));
    rule.set_sz_type(KT_DST_SZ_AND_ABOVE);
    EXPECT_TRUE(rule.matches(entry(u"a.txt", 5000, true), true));
}

TEST(KtDstRules, RenamingAndBinaryForm) {
    KT_DstFileNameMan man;
    man.set_cmd(KT_DST_REN_WORDS);
    // A space starts a new word and an underscore does not, which is why the second name gets one
    // capital.
    EXPECT_EQ(u8(man.get_dst(KT_String(u"access log"), true)), "Access Log");
    EXPECT_EQ(u8(man.get_dst(KT_String(u"access_log"), true)), "Access_log");
    man.set_cmd(KT_DST_REN_REPLACE);
    man.set_ren_srch(KT_String(u"-"));
    man.set_ren_repl(KT_String(u"_"));
    EXPECT_EQ(u8(man.get_dst(KT_String(u"a-b-c"), true)), "a_b_c");
    man.set_cmd(KT_DST_REN_UPPER);
    EXPECT_EQ(u8(man.get_dst(KT_String(u"a.log"), true)), "A.LOG");
    KT_DstFileRules skip;
    skip.set_file_types(KT_String(u"*.tmp"));
    skip.set_sz_type(KT_DST_SZ_OR_ABOVE);
    // 1 << 40 does not fit in 32 bits, so the comparison after reading back fails if the size is
    // stored any narrower.
    skip.set_sz(1LL << 40);
    man.set_rules_skip(skip);
    KT_Stream s;
    ASSERT_TRUE(man.write_bin(s));
    // The copy without the last byte has to be made before back reads s, because reading from a
    // KT_Stream removes the bytes read.
    KT_Stream cut;
    ASSERT_TRUE(cut.append(s.data(), s.length() - 1));
    KT_DstFileNameMan back;
    ASSERT_TRUE(back.read_bin(s));
    EXPECT_TRUE(back == man);
    LogCapture log;
    // A refused read must leave the object equal to a fresh one, even though all but one byte of
    // the record was there to read.
    KT_DstFileNameMan kept;
    EXPECT_FALSE(kept.read_bin(cut));
    EXPECT_TRUE(kept == KT_DstFileNameMan()) << "never half applied";
}

TEST(KtOpts, ValueWritersAndReaders) {
    KT_Stream s;
    // A value has to stay on one line, so the CR LF inside it is saved as a single '|'. The text
    // itself goes out as UTF-8, é becoming C3 A9.
    ASSERT_TRUE(KT_DsVal::save_var(s, KT_String(u"NOTE"), KT_String(u"a\r\nb \u00e9")));
    ASSERT_TRUE(KT_DsVal::save_var(s, KT_String(u"N"), std::int64_t{-5}));
    ASSERT_TRUE(KT_DsVal::save_bool(s, KT_String(u"B"), true));
    ASSERT_TRUE(KT_DsVal::save_real(s, KT_String(u"R"), 1.5));
    KT_Stream blob;
    ASSERT_TRUE(blob.append("\x01\xAB", 2));
    ASSERT_TRUE(KT_DsVal::save_strm(s, KT_String(u"X"), blob));
    EXPECT_EQ(text_of(s),
              "SET NOTE a|b \xC3\xA9\nSET N -5\nSET B YES\nSET R 1.500000\nSET X 01ab\n");
    bool flag = false;
    // Blanks and case are ignored, but the word must be whole: "Y" is refused below and leaves the
    // flag as it was.
    EXPECT_TRUE(KT_DsVal::set_bool(KT_String(u"  yes "), flag));
    EXPECT_TRUE(flag);
    LogCapture log;
    EXPECT_FALSE(KT_DsVal::set_bool(KT_String(u"Y"), flag));
    EXPECT_TRUE(flag) << "kept";
    // The byte already in the stream shows that set_strm appends rather than replaces, and that a
    // refused text adds nothing.
    KT_Stream out;
    ASSERT_TRUE(out.append("z", 1));
    EXPECT_FALSE(KT_DsVal::set_strm(KT_String(u"01a"), out));
    // The first pair, 01, is valid and still must not reach the stream when the second pair is not
    // hexadecimal.
    EXPECT_FALSE(KT_DsVal::set_strm(KT_String(u"01zz"), out));
    EXPECT_EQ(text_of(out), "z") << "a bad blob appends nothing";
    EXPECT_TRUE(KT_DsVal::set_strm(KT_String(u"01AB"), out));
    EXPECT_EQ(text_of(out), "z\x01\xAB");
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42abc" gives 42 and a text without a number gives 0.
    EXPECT_EQ(KT_DsVal::get_int(KT_String(u" 42abc")), 42);
    EXPECT_EQ(KT_DsVal::get_int(KT_String(u"abc")), 0);
    // A value written as -1 must keep all 32 bits set when the caller stores it unsigned.
    EXPECT_EQ(static_cast<std::uint32_t>(KT_DsVal::get_int(KT_String(u"-1"))), 0xFFFFFFFFu);
}

TEST(KtOpts, AsciiModeList) {
    KT_AModeOpts opts;
    // Items are trimmed, put in upper case and listed once, in the order first seen: the second
    // txt disappears.
    opts.set_amode_exts(KT_String(u"txt, Html ,txt"));
    EXPECT_EQ(u8(opts.amode_exts()), "TXT, HTML");
    opts.set_amode_exts(KT_String(u"asp,bat,c,h,js,htm,html,php,pl,rtf,sh,shtml,txt"));
    EXPECT_EQ(u8(opts.amode_exts()), "ASP, BAT, C, H, JS, HTM, HTML, PHP, PL, RTF, SH, SHTML, TXT");
    EXPECT_EQ(opts.tmode(entry(u"index.HTML", 0, false)), KT_TRANS_ASCII);
    EXPECT_EQ(opts.tmode(entry(u"archive.tar.gz", 0, false)), KT_TRANS_BINARY);
    // The whole extension is compared, so PHP in the list does not cover php3.
    EXPECT_EQ(opts.tmode(entry(u"page.php3", 0, false)), KT_TRANS_BINARY);
    // If the empty text left one empty entry behind, a name without an extension such as README
    // would match it and be sent as ASCII.
    opts.set_amode_exts(KT_String());
    EXPECT_EQ(opts.list().list_count(), 0u) << "an empty text gives no entries";
    EXPECT_EQ(opts.tmode(entry(u"README", 0, false)), KT_TRANS_BINARY);
    opts.set_amode_exts(KT_String(u"a,,b,"));
    EXPECT_EQ(u8(opts.amode_exts()), "A, B");
    KT_AModeOpts source;
    source.set_amode_exts(KT_String(u"log"));
    // The second argument selects which groups of options are copied. With 0 nothing is taken
    // over, and KT_OPT_ASCII brings the extension list.
    opts.set_params(source, 0);
    EXPECT_EQ(u8(opts.amode_exts()), "A, B");
    opts.set_params(source, KT_OPT_ASCII);
    EXPECT_EQ(u8(opts.amode_exts()), "LOG");
}

TEST(KtLayout, SaveOnlyWhatDiffers) {
    // save compares the layout with this reference and writes just the values that differ from it.
    const KT_LayoutInfo ref(15);
    KT_LayoutInfo layout(15);
    KT_Stream s;
    ASSERT_TRUE(layout.save(s, ref));
    EXPECT_TRUE(s.empty()) << "a default record saves nothing";
    // Pane 1 saves under the prefix LIST_. The earlier save left the stream empty, so the text
    // compared below is this one line.
    layout.pane_info().list_pane().at(1).set_clr_txt(255);
    ASSERT_TRUE(layout.save(s, ref));
    EXPECT_EQ(text_of(s), "SET LIST_COLOR_TXT 255\n");
}

TEST(KtLayout, DispInfoBlobRoundTrips) {
    const KT_LayoutInfo ref(15);
    KT_LayoutInfo layout(15);
    const KT_DsId id(3, u"ftp.example.org", u"", u"logs", 1);
    layout.set_open_with(id);
    // 0x8103 needs all 16 bits: a one-byte field would bring back 0x03, and a signed 16-bit one a
    // negative number.
    layout.set_disp_info(0x8103);
    KT_Stream s;
    ASSERT_TRUE(layout.save(s, ref));
    std::string line = text_of(s);
    ASSERT_EQ(line.rfind("SET DISP_INFO ", 0), 0u);
    // "SET DISP_INFO " has 14 characters, and the line feed at the end is one more, so size - 15
    // leaves exactly the hexadecimal digits.
    const std::string hex = line.substr(14, line.size() - 15);
    KT_LayoutInfo back(15);
    bool known = false;
    ASSERT_TRUE(back.load(KT_String(u"DISP_INFO"),
                          KT_String(std::u16string(hex.begin(), hex.end()).c_str()), known));
    EXPECT_TRUE(known);
    EXPECT_TRUE(back.open_with() == id);
    EXPECT_EQ(back.disp_info(), 0x8103);
    LogCapture log;
    KT_LayoutInfo kept(15);
    // Three digits cannot form whole bytes, so load fails and the value stays at 15.
    EXPECT_FALSE(kept.load(KT_String(u"DISP_INFO"), KT_String(u"abc"), known));
    EXPECT_EQ(kept.disp_info(), 15) << "an odd blob changes nothing";
    // "0100" is valid hexadecimal but holds two bytes, too few for the identity. load reports
    // success and still leaves the value at 15.
    EXPECT_TRUE(kept.load(KT_String(u"DISP_INFO"), KT_String(u"0100"), known));
    EXPECT_EQ(kept.disp_info(), 15) << "too short for an identity: nothing, no failure";
}

TEST(KtLayout, LoadReachesPanes) {
    KT_LayoutInfo layout(3);
    bool known = false;
    // A key without a pane prefix reaches all four panes, whereas DET_COLOR below changes one pane
    // and leaves LOG_ at 255.
    ASSERT_TRUE(layout.load(KT_String(u"COLOR"), KT_String(u"255"), known));
    EXPECT_TRUE(known);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(layout.pane_info().list_pane().at(i).clr_bckg(), 255u);
    ASSERT_TRUE(layout.load(KT_String(u"DET_COLOR"), KT_String(u"7"), known));
    EXPECT_EQ(layout.pane_info().layout(KT_String(u"DET_")).clr_bckg(), 7u);
    EXPECT_EQ(layout.pane_info().layout(KT_String(u"LOG_")).clr_bckg(), 255u);
    // A key that is not a layout key is no failure: load returns true and clears known, which was
    // still true from the call before.
    ASSERT_TRUE(layout.load(KT_String(u"NTHREADS"), KT_String(u"4"), known));
    EXPECT_FALSE(known);
    LogCapture log;
    EXPECT_FALSE(layout.load(KT_String(u"LOG_DISP_BCKG_IMG"), KT_String(u"maybe"), known));
    KT_PaneLayout pane(KT_String(u"X_"), KT_String(u"x"));
    // The path is kept while the image is switched off, and path_bckg_img(true) gives it out once
    // the image is switched on.
    pane.set_path_bckg_img(KT_String(u"/img.png"));
    EXPECT_TRUE(pane.path_bckg_img(true).empty()) << "image switched off";
    pane.set_disp_bckg_img(true);
    EXPECT_EQ(u8(pane.path_bckg_img(true)), "/img.png");
    KT_LayoutInfo other(1);
    other.set_path_def(KT_String(u"/srv"));
    layout.set_path_def(KT_String(u"/home"));
    // KT_OPT_LAYOUT copies disp_info from other, 3 becoming 1, but leaves the folder that was set
    // here.
    layout.set_params(other, KT_OPT_LAYOUT);
    EXPECT_EQ(layout.disp_info(), 1);
    EXPECT_EQ(u8(layout.path_def()), "/home") << "default folders are never inherited";
}

TEST(KtFileEdit, OrderAndBinaryForm) {
    KT_FileEditOpts opts;
    KT_Stream empty;
    ASSERT_TRUE(opts.write_bin(empty));
    // The binary form starts with a four-byte count, so an empty list is four zero bytes.
    EXPECT_EQ(text_of(empty), std::string(4, '\0'));
    KT_FileEditElem a;
    a.set_file_type(KT_String(u"*.txt,*.log"));
    a.set_path_ed(KT_String(u"/usr/bin/vi"));
    KT_FileEditElem b;
    b.set_file_type(KT_String(u"*.html"));
    b.set_auto_resume(true);
    ASSERT_TRUE(opts.add(a));
    ASSERT_TRUE(opts.add(b));
    EXPECT_EQ(u8(opts.list().at(0).file_type()), "*.html") << "newest first";
    LogCapture log;
    // Two rules have the indexes 0 and 1, so index 2 is refused.
    EXPECT_FALSE(opts.update(2, a));
    KT_Stream s;
    ASSERT_TRUE(opts.write_bin(s));
    KT_FileEditOpts back;
    // back already holds a when it reads the stored b and a, and ends as a, b, a. Unlike add,
    // reading puts the rules at the end and keeps their stored order.
    ASSERT_TRUE(back.add(a));
    ASSERT_TRUE(back.read_bin(s));
    ASSERT_EQ(back.list().list_count(), 3u) << "read rules are appended";
    EXPECT_EQ(u8(back.list().at(1).file_type()), "*.html");
    EXPECT_TRUE(back.list().at(1).auto_resume());
    EXPECT_EQ(u8(back.list().at(2).path_ed()), "/usr/bin/vi");

    // The count promises two rules but one follows. The rule that could be read must not stay in
    // the list.
    KT_Stream one_of_two;
    ASSERT_TRUE(one_of_two.write_le<std::uint32_t>(2));
    ASSERT_TRUE(a.write_bin(one_of_two));
    KT_FileEditOpts partial;
    EXPECT_FALSE(partial.read_bin(one_of_two));
    EXPECT_EQ(partial.list().list_count(), 0u) << "a cut list is refused whole";
}

}  // namespace records_test
