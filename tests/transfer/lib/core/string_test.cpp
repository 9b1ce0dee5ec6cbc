/*
 * Exercises KT_String through its public calls: how copies share one text block, how odd input
 * such as null pointers or positions past the end is handled, and what searching, number reading,
 * formatting, trimming and splitting return. Table-driven cases loop over rows, with the row's
 * text attached to a failure. Split results arrive in a KT_ListVal and pass through to_vector, so
 * one comparison covers both the count and the order of the pieces. The last two cases stress the
 * shared block by long appending and by copying on several threads.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_string.h"
#include "log_capture.h"

namespace string_test {

using Strings = std::vector<std::u16string>;

// Each view is copied into a std::u16string of its own, so the result does not depend on the list
// staying alive.
Strings to_vector(const KTTL::KT_ListVal<KT_String>& list) {
    Strings out;
    for (unsigned i = 0; i < list.entries(); ++i) out.emplace_back(list.at(i).view());
    return out;
}

TEST(KtString, CopiesShareUntilChanged) {
    KT_String a(u"abc");
    KT_String b = a;
    EXPECT_EQ(a.data(), b.data()) << "a copy shares the block";
    // Appending, set_at and assignment are three separate ways to write. Each has to leave the
    // shared block before it changes anything, or the text of a would change too.
    b += u"d";
    EXPECT_EQ(a, u"abc");
    EXPECT_EQ(b, u"abcd");
    KT_String c = a;
    c.set_at(0, u'X');
    EXPECT_EQ(a, u"abc");
    EXPECT_EQ(c, u"Xbc");
    KT_String d = a;
    d = u"other";
    EXPECT_EQ(a, u"abc");
}

TEST(KtString, ConstructionEdges) {
    // A zero unit given to the constructor counts as content, while += with a zero unit, further
    // down, adds nothing.
    EXPECT_EQ(KT_String(char16_t{0}).length(), 1u);
    const char16_t* null_text = nullptr;
    KT_String from_null(null_text);
    EXPECT_TRUE(from_null.empty());
    EXPECT_NE(from_null.data(), nullptr);
    // The count of 5 must not be believed when the text pointer is null: the call succeeds and
    // leaves the string as it was.
    EXPECT_TRUE(from_null.append(null_text, 5));
    EXPECT_TRUE(from_null.empty());
    KT_String s(u"ab");
    // Reading past the end yields 0, and set_at past the end is ignored instead of growing the
    // string.
    EXPECT_EQ(s.data(5), 0);
    s.set_at(7, u'x');
    EXPECT_EQ(s, u"ab");
    s += char16_t{0};
    EXPECT_EQ(s.length(), 2u);
}

TEST(KtString, AppendBytes) {
    KT_String s;
    const char bytes[] = {'A', static_cast<char>(0x80), static_cast<char>(0xFF)};
    ASSERT_TRUE(s.append(bytes, 3, false));
    ASSERT_EQ(s.length(), 3u);
    EXPECT_EQ(s.data(0), u'A');
    // The byte is widened with its sign: 0x80 is -128 as a signed byte and becomes 0xFF80, while
    // 'A' stays 0x41.
    EXPECT_EQ(s.data(1), 0xFF80);
    EXPECT_EQ(s.data(2), 0xFFFF);
    // Keeping the low eight bits of each unit undoes the widening, so the three bytes come back
    // unchanged.
    EXPECT_EQ(kt_low_bytes(s), std::string(bytes, 3));
}

TEST(KtString, NullTextComparisons) {
    const char16_t* null_text = nullptr;
    KT_String empty;
    KT_String full(u"x");
    // Null text ranks as an empty string: equal to an empty one, less than one with content.
    EXPECT_FALSE(full == null_text);
    EXPECT_TRUE(empty == null_text);
    EXPECT_TRUE(full > null_text);
    EXPECT_FALSE(empty < null_text);
    EXPECT_FALSE(empty > null_text);
    EXPECT_TRUE(empty >= null_text);
}

TEST(KtString, OrderAndCase) {
    EXPECT_LT(KT_String(u"abc"), KT_String(u"abd"));
    EXPECT_LT(KT_String(u"ab"), KT_String(u"abc"));
    // 'B' is 0x42 and 'a' is 0x61, so the capital sorts first although the alphabet says
    // otherwise.
    EXPECT_LT(KT_String(u"B"), KT_String(u"a")) << "ordinal order of the units";
    // The second argument asks for case to matter; with false the letters are compared without it.
    EXPECT_EQ(KT_String(u"HeLLo").compare(u"hello", false), 0);
    EXPECT_NE(KT_String(u"HeLLo").compare(u"hello", true), 0);
    EXPECT_TRUE(KT_String(u"/a/b/c").eq_rev(u"/a/b/c"));
    EXPECT_FALSE(KT_String(u"/a/b/c").eq_rev(u"/a/b/d"));
    EXPECT_TRUE(KT_String(u"Hello").begins_with(u"he", false));
    EXPECT_FALSE(KT_String(u"Hello").begins_with(u"he", true));
    EXPECT_TRUE(KT_String(u"Hello").ends_with(u"", true));
    // A suffix longer than the string cannot match, and the comparison must not reach before the
    // first unit.
    EXPECT_FALSE(KT_String(u"lo").ends_with(u"hello", false));
    EXPECT_TRUE(KT_String(u"Hello").ends_with(u"LO", false));
}

TEST(KtString, Contains) {
    const KT_String s(u"abcabc");
    std::uint32_t pos = 99;
    // The search starts at index 3, so the 'c' at 2 is passed over and the one at 5 is found.
    EXPECT_TRUE(s.contains(u'c', 3, &pos));
    EXPECT_EQ(pos, 5u);
    EXPECT_FALSE(s.contains(u'a', 6));
    EXPECT_TRUE(s.contains(KT_String(u"BC"), 2, &pos, false));
    EXPECT_EQ(pos, 4u);
    EXPECT_FALSE(s.contains(KT_String(u"BC"), 0, &pos, true));
    // An empty text is found at the start position itself, up to and including the length, 6; from
    // 7 on there is no such position.
    EXPECT_TRUE(s.contains(KT_String(), 6, &pos, true));
    EXPECT_EQ(pos, 6u);
    EXPECT_FALSE(s.contains(KT_String(), 7, &pos, true));
    // containsw needs the match to stand as a word: a blank and a hyphen bound it, letters do not.
    // In the last line the final "log" is enough, however the underscore is treated.
    EXPECT_TRUE(KT_String(u"my log-file").containsw(u"log", true));
    EXPECT_FALSE(KT_String(u"mylogfile").containsw(u"log", true));
    EXPECT_TRUE(KT_String(u"a LOG_x log").containsw(u"Log", false));
}

TEST(KtString, In) {
    KTTL::KT_ListVal<KT_String> list;
    ASSERT_TRUE(list.append(u"a"));
    ASSERT_TRUE(list.append(u"b"));
    std::uint32_t pos = 0;
    // The position reported is the index of the matching entry in the list.
    EXPECT_TRUE(KT_String(u"B").in(list, false, &pos));
    EXPECT_EQ(pos, 1u);
    EXPECT_FALSE(KT_String(u"B").in(list, true));
}

TEST(KtString, Numbers) {
    struct Row {
        const char16_t* text;
        long signed_value;
        unsigned long unsigned_value;
    };
    // Leading blanks and a sign are accepted and reading stops at the first unit that is no digit.
    // Values out of range stick to the limits; a negative one read as unsigned wraps, so -12 gives
    // ULONG_MAX - 11, but one too large in size gives ULONG_MAX.
    const Row rows[] = {
        {u" -12abc", -12, static_cast<unsigned long>(-12L)},
        {u"x", 0, 0},
        {u"\t+42", 42, 42},
        {u"99999999999999999999999", LONG_MAX, ULONG_MAX},
        {u"-99999999999999999999999", LONG_MIN, ULONG_MAX},
        {u"", 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(u8(r.text));
        EXPECT_EQ(KT_String(r.text).as_signed(), r.signed_value);
        EXPECT_EQ(KT_String(r.text).as_unsigned(), r.unsigned_value);
    }
    EXPECT_DOUBLE_EQ(KT_String(u" 2.5e2x").as_real(), 250.0);
    KT_String n;
    ASSERT_TRUE(n.init_signed(-5));
    EXPECT_EQ(n, u"-5");
    ASSERT_TRUE(n.init_unsigned(4000000000UL));
    EXPECT_EQ(n, u"4000000000");
}

TEST(KtString, Format) {
    KT_String s(u"old");
    EXPECT_TRUE(s.format(u"%s", u""));
    EXPECT_EQ(s, u"old") << "an empty output keeps the content";
    EXPECT_TRUE(KT_String::format_impl(u"%s", u"").empty());
    ASSERT_TRUE(s.format(u"%s=%d", KT_String(u"n"), 7));
    EXPECT_EQ(s, u"n=7");
}

TEST(KtString, Part) {
    const KT_String s(u"abcdef");
    // The second argument is the end, not a count, and is cut to the length: (2, 100) acts as (2,
    // 6).
    EXPECT_EQ(s.part(2, 100), u"cdef");
    EXPECT_TRUE(s.part(6, 7).empty());
    EXPECT_TRUE(s.part(3, 1).empty());
    EXPECT_EQ(s.part(0, 2), u"ab");
}

TEST(KtString, TrimAndFriends) {
    const KT_String s(u" \t a b \r\n");
    EXPECT_EQ(s.trim(), u"a b");
    // The argument is a set of bits: 1 trims the front, 2 the back, 0 neither, and 3 both, which
    // is also what the default does.
    EXPECT_EQ(s.trim(1), u"a b \r\n");
    EXPECT_EQ(s.trim(2), u" \t a b");
    EXPECT_EQ(s.trim(0), s);
    EXPECT_TRUE(KT_String(u" \t").trim().empty());
    EXPECT_EQ(KT_String(u"xxaxx").trim(3, u"x"), u"a");

    struct Row {
        const char16_t* in;
        const char16_t* out;
    };
    // Quotes go only as a pair; a single quote mark is not taken as both its own opening and
    // closing one.
    const Row unquot[] = {{u"\"x\"", u"x"}, {u"\"", u"\""}, {u"\"\"", u""}, {u"\"x", u"\"x"}};
    for (const auto& r : unquot) EXPECT_EQ(KT_String(r.in).unquot(), r.out) << u8(r.in);

    EXPECT_EQ(KT_String(u" a/b:c? ").fname(), u"abc");
    EXPECT_EQ(KT_String(u"a<b>c|d\\e*\"").fname(), u"abcde");
    // The search goes on behind each replacement and does not look at the new text, so four units
    // become two and not one.
    EXPECT_EQ(KT_String(u"aaaa").replace(u"aa", u"a", true), u"aa");
    EXPECT_EQ(KT_String(u"AbAB").replace(u"ab", u"x", false), u"xx");
    EXPECT_EQ(KT_String(u"abc").replace(u"", u"x", true), u"abc");
    EXPECT_EQ(KT_String(u"a.b,c").convert(u".,", u'_'), u"a_b_c");
    EXPECT_EQ(KT_String(u"MiXed").upper(), u"MIXED");
    EXPECT_EQ(KT_String(u"MiXed").lower(), u"mixed");
}

TEST(KtString, Parse) {
    struct Row {
        const char16_t* text;
        bool keep_empty;
        Strings expected;
    };
    // Pieces are trimmed before they are judged empty. A text that is blank as a whole gives no
    // pieces even when empty ones are kept, whereas a lone comma gives two.
    const Row rows[] = {
        {u"a, ,b", false, {u"a", u"b"}},
        {u"a, ,b", true, {u"a", u"", u"b"}},
        {u"", false, {}},
        {u"", true, {}},
        {u"a,", true, {u"a", u""}},
        {u"  ", true, {}},
        {u" x ", true, {u"x"}},
        {u",", true, {u"", u""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(u8(r.text) + (r.keep_empty ? " keep" : ""));
        KTTL::KT_ListVal<KT_String> list;
        // The entry put in first shows that parse empties the list before filling it.
        ASSERT_TRUE(list.append(u"stale"));
        ASSERT_TRUE(KT_String(r.text).parse(list, u",", r.keep_empty));
        EXPECT_EQ(to_vector(list), r.expected);
    }
    KTTL::KT_ListVal<KT_String> list;
    // Only the line feed separates here; the carriage return goes with the trimming of each piece.
    ASSERT_TRUE(KT_String(u"name\r\n/path\r\n").parse(list, u"\n", false));
    EXPECT_EQ(to_vector(list), (Strings{u"name", u"/path"}));
}

TEST(KtString, ParseCsv) {
    struct Row {
        const char16_t* text;
        Strings expected;
    };
    // Unlike parse, blanks around a field stay, and a text without a comma gives no fields at all.
    const Row rows[] = {
        {u"a,\"b,c\",,d", {u"a", u"b,c", u"", u"d"}},
        {u"abc", {}},
        {u" a , b", {u" a ", u" b"}},
        {u",", {u"", u""}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(u8(r.text));
        KTTL::KT_ListVal<KT_String> list;
        ASSERT_TRUE(KT_String(r.text).parse_csv(list));
        EXPECT_EQ(to_vector(list), r.expected);
    }
}

TEST(KtString, Concatenation) {
    const char16_t* null_text = nullptr;
    const KT_String a(u"ab");
    EXPECT_EQ(a + u"cd", u"abcd");
    EXPECT_EQ(a + KT_String(u"x"), u"abx");
    EXPECT_EQ(a + null_text, u"ab");
    KT_String b;
    b += u'x';
    b += KT_String(u"yz");
    EXPECT_EQ(b, u"xyz");
}

// Appends grow a block that only the string holds in place; a copy taken in between keeps its
// text, and appending the string (or a part of it) to itself reads the text before it moves.
TEST(KtString, AppendsInPlaceNeverTouchCopies) {
    KT_String s;
    std::u16string expected;
    KT_String snapshot;
    for (int i = 0; i < 5000; ++i) {
        const auto c = static_cast<char16_t>(u'a' + i % 26);
        s += c;
        expected += c;
        // Taken after 101 units. The next append finds the block shared and must move to a new
        // one, or it would overwrite the copy's terminator at index 101.
        if (i == 100) snapshot = s;
    }
    EXPECT_EQ(s.view(), expected);
    EXPECT_EQ(snapshot.view(), expected.substr(0, 101));
    EXPECT_EQ(snapshot.data()[101], 0) << "the copy's terminator stays";
    s += s;
    EXPECT_EQ(s.view(), expected + expected);
    KT_String t(u"abcdef");
    // The source points into the string's own block, so it has to be read before a growing block
    // is released.
    ASSERT_TRUE(t.append(t.data() + 2, 3));
    EXPECT_EQ(t, u"abcdefcde");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(t.append(t.data(), 4));
    EXPECT_EQ(t.length(), 9u + 20u * 4u);
    EXPECT_TRUE(t.begins_with(KT_String(u"abcdefcdeabcdabcd"), true));
}

// Copies of one block are made and dropped on several threads at once; only the reference count
// is shared, and it changes atomically (ThreadSanitizer checks this in the sanitizer stage).
TEST(KtString, CopiesAcrossThreads) {
    const KT_String shared(u"shared text of some length");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 5000; ++i) {
                KT_String copy = shared;
                KT_String changed = copy + u"!";
                // A failed ASSERT leaves only the lambda, so one thread stops early and the others
                // run on to the join.
                ASSERT_EQ(copy.length() + 1, changed.length());
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(shared, u"shared text of some length");
}

}  // namespace string_test
