// The text rules of the command language: words, switches, TIMING, request labels, hidden
// passwords and the lines that must not run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kt_utf8.h"
#include "facade/kt_cmd_line.h"
#include "test_text.h"

namespace cmd_line_test {

std::vector<std::string> list(const KT_CmdWords& words) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < words.entries(); ++i) out.push_back(u8(words.at(i)));
    return out;
}

// Splits a line through the stream form, as the processor does.
void separate(const std::string& line, KT_CmdWords& words, KT_CmdWords& switches) {
    KT_CmdWords raw;
    KT_Stream stream(64);
    ASSERT_TRUE(KT_CmdLine::split(ku(line), raw));
    ASSERT_TRUE(KT_CmdLine::write_words(raw, stream));
    KT_CmdWords back;
    ASSERT_TRUE(KT_CmdLine::read_words(stream, back));
    ASSERT_TRUE(KT_CmdLine::separate(back, words, switches));
}

TEST(CmdLine, Separate) {
    struct Row {
        std::string line;
        std::vector<std::string> words;
        std::vector<std::string> switches;
    };
    const Row rows[] = {
        // A quoted path keeps its blank and loses its quotes.
        {"CP \"/srv/my logs/a.log\" ftp://h/x", {"CP", "/srv/my logs/a.log", "ftp://h/x"}, {}},
        // The analyser's download line: four switches, two arguments.
        {"CP \"/Result=/tmp/BRN4F2.tmp\" /Binary /SKIPSZ /force "
         "\"tarvex://FTP|Logvane|Website3|LogSet1|/logs/*\" \"/home/u/logs/\"",
         {"CP", "tarvex://FTP|Logvane|Website3|LogSet1|/logs/*", "/home/u/logs/"},
         {"Result=/tmp/BRN4F2.tmp", "Binary", "SKIPSZ", "force"}},
        // A switch after an argument is an argument.
        {"CP a b /FORCE", {"CP", "a", "b", "/FORCE"}, {}},
        // NOREST belongs to the program's start-up.
        {"cp /norest a b", {"cp", "a", "b"}, {}},
        // The verb is never a switch.
        {"/X a", {"/X", "a"}, {}},
        // A switch is "/" and a name; a local path is an argument.
        {"RM /srv/logs/a.log", {"RM", "/srv/logs/a.log"}, {}},
        {"CP /NOINFO \"/tmp/a b\" /srv/", {"CP", "/tmp/a b", "/srv/"}, {"NOINFO"}},
        {"RM /tmp", {"RM"}, {"tmp"}},
        {"RM / /=x /A=/b", {"RM", "/", "/=x", "/A=/b"}, {}},
        // Quotes inside a word stay.
        {"RM a\"b c\"d", {"RM", "a\"b c\"d"}, {}},
        {"  \t ", {}, {}},
        {"HELP", {"HELP"}, {}},
        {"  REG\t\tftp://h/  ", {"REG", "ftp://h/"}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        KT_CmdWords words, switches;
        separate(r.line, words, switches);
        EXPECT_EQ(list(words), r.words);
        EXPECT_EQ(list(switches), r.switches);
    }
}

TEST(CmdLine, PopParam) {
    struct Row {
        std::vector<std::string> switches;
        std::string name;
        bool with_value;
        bool found;
        std::string value;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {{"Result=/tmp/r.txt", "Binary"}, "RESULT", true, true, "/tmp/r.txt", {"Binary"}},
        {{"result= /tmp/r.txt"}, "RESULT", true, true, "/tmp/r.txt", {}},
        // The name is the text before "=" as it stands.
        {{"result =x"}, "RESULT", true, false, "", {"result =x"}},
        // An equals sign with nothing after it does not name a value.
        {{"RESULT="}, "RESULT", true, false, "", {"RESULT="}},
        {{"RESULT"}, "RESULT", true, true, "", {}},
        // A flag written with a value is not the flag.
        {{"FORCE=1"}, "FORCE", false, false, "", {"FORCE=1"}},
        // Taken once; the second stays for the handler to refuse.
        {{"force", "FORCE"}, "Force", false, true, "", {"FORCE"}},
        {{"NOERR"}, "NOINFO", false, false, "", {"NOERR"}},
    };
    for (const Row& r : rows) {
        KT_CmdWords sw;
        for (const auto& s : r.switches) ASSERT_TRUE(sw.append(ku(s)));
        KT_String value(u"unchanged");
        const bool found = KT_CmdLine::pop_param(sw, ku(r.name), r.with_value ? &value : nullptr);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(found, r.found);
        if (found && r.with_value) {
            EXPECT_EQ(u8(value), r.value);
        }
        EXPECT_EQ(list(sw), r.left);
    }
}

TEST(CmdLine, Timing) {
    struct Row {
        std::string value;
        bool ok;
        unsigned mirror_tm, dayspec, tm_def;
    };
    const Row rows[] = {
        {"weekly:mon,22:30", true, 3, 1, 81000},
        {"WEEKLY:sun,00:00:01", true, 3, 0, 1},
        {"WEEKLY:sat,23:59:59", true, 3, 6, 86399},
        {"02:00", true, 9, 0, 7200},  // a bare time keeps the kind
        {"daily:7:05", true, 2, 0, 25500},
        {"MONTHLY:31,1:02:03", true, 4, 31, 3723},
        {"Monthly:1,0:0", true, 4, 1, 0},
        {"DAILY:25", false, 0, 0, 0},
        {"DAILY:24:00", false, 0, 0, 0},
        {"DAILY:23:60", false, 0, 0, 0},
        {"DAILY:1:00:60", false, 0, 0, 0},
        {"DAILY:1:2:3:4", false, 0, 0, 0},
        {"DAILY:+1:00", false, 0, 0, 0},
        {"DAILY: 1:00", false, 0, 0, 0},
        {"DAILY:1:", false, 0, 0, 0},
        {"DAILY:12x:00", false, 0, 0, 0},
        {"DAILY:99999999999999999999:00", false, 0, 0, 0},
        {"WEEKLY:xyz,10:00", false, 0, 0, 0},
        {"WEEKLY:mon", false, 0, 0, 0},
        {"MONTHLY:0,10:00", false, 0, 0, 0},
        {"MONTHLY:32,10:00", false, 0, 0, 0},
        {"MONTHLY:1x,10:00", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"HOURLY:10:00", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        KT_CmdTiming t{.mirror_tm = 9, .dayspec = 0, .tm_def = 0};
        EXPECT_EQ(KT_CmdLine::parse_timing(ku(r.value), t), r.ok);
        if (!r.ok) {
            EXPECT_EQ(t.mirror_tm, 9u) << "a refused value changes nothing";
            continue;
        }
        EXPECT_EQ(t.mirror_tm, r.mirror_tm);
        EXPECT_EQ(t.dayspec, r.dayspec);
        EXPECT_EQ(t.tm_def, r.tm_def);
    }
}

TEST(CmdLine, Label) {
    struct Row {
        std::string text;
        bool ok;
        std::uint32_t label;
    };
    const Row rows[] = {
        {"12", true, 12},  {"0012", true, 12}, {"4294967295", true, 4294967295u}, {"12x", false, 0},
        {"x12", false, 0}, {"", false, 0},     {"4294967296", false, 0},          {"-1", false, 0},
        {"+1", false, 0},  {"1 2", false, 0},
    };
    for (const Row& r : rows) {
        std::uint32_t label = 77;
        EXPECT_EQ(KT_CmdLine::parse_label(ku(r.text), label), r.ok) << r.text;
        EXPECT_EQ(label, r.ok ? r.label : 77u) << r.text;
    }
}

TEST(CmdLine, Redact) {
    struct Row {
        std::string in, out;
    };
    const Row rows[] = {
        {"ftp://u:secret@h/x", "ftp://u:***@h/x"},
        {"CP \"ftp://u:pa ss@h/x\" /tmp", "CP \"ftp://u:***@h/x\" /tmp"},
        {"CP \"ftp://u:p/q@h/x\" /tmp/", "CP \"ftp://u:***@h/x\" /tmp/"},
        {"ftp://u:p@q@h/x@y", "ftp://u:***@h/x@y"},
        {"REG ftp://u:a@h/ sftp://v:b@k:22/", "REG ftp://u:***@h/ sftp://v:***@k:22/"},
        {"ftp://u@h/logs", "ftp://u@h/logs"},
        {"ftp://u:@h/", "ftp://u:@h/"},
        {"tarvex://FTP|Logvane|Website3|LogSet1|/logs/*",
         "tarvex://FTP|Logvane|Website3|LogSet1|/logs/*"},
        {"Invalid URI foo://me:pw@x.", "Invalid URI foo://me:***@x."},
        {"no uri here", "no uri here"},
        {"://:@", "://:@"},
    };
    for (const Row& r : rows) EXPECT_EQ(u8(KT_CmdLine::redact(ku(r.in))), r.out) << r.in;
    // An argument is one URI, blanks and all.
    EXPECT_EQ(u8(KT_CmdLine::redact_uri(ku("ftp://u:pa ss@h/x"))), "ftp://u:***@h/x");
}

TEST(CmdLine, LinesThatMustNotRun) {
    EXPECT_EQ(u8(KT_CmdLine::check(ku("CP \"a b\" c"))), "");
    EXPECT_EQ(u8(KT_CmdLine::check(ku("CP \"a b c"))),
              "The command line has a quote that is never closed.");
    KT_String nul(u"CP a");
    nul += u'\x01';
    EXPECT_EQ(u8(KT_CmdLine::check(nul)),
              "The command line holds the control character 1 at column 5.");
    KT_String with_nul(std::u16string_view(u"CP a\0b c", 8));
    EXPECT_EQ(u8(KT_CmdLine::check(with_nul)),
              "The command line holds the control character 0 at column 5.");
    const KT_String long_line(std::u16string(1 << 20, u'a'));
    EXPECT_EQ(u8(KT_CmdLine::check(long_line)),
              "The command line is longer than 32768 characters.");
    EXPECT_EQ(u8(KT_CmdLine::check(KT_String())), "");
}

}  // namespace cmd_line_test
