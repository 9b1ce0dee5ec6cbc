// The options sheet's rules without windows: field ranges, the per-user values and the tips
// switch, remote control's address and secret, the master password's flow, the request pages'
// bits, the stored editing rules, the own certificate's checks and deleting trusted entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/kt_storage.h"
#include "fake_store.h"
#include "platform/registry.h"
#include "transfer/client/options/app_options.h"
#include "transfer/client/options/edit_rules.h"
#include "transfer/client/options/master_pass.h"
#include "transfer/client/options/option_ranges.h"
#include "transfer/client/options/own_cert.h"
#include "transfer/client/options/req_option_rules.h"
#include "transfer/client/options/trust_list.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/program_folders.h"

namespace options_rules_test {

using namespace tarvex::options;
using platform::Hive;
using platform::Registry;
using platform::RegValue;

// An empty expected value stands for a refused text, not for zero: "0" with kLogDelDaysRange
// expects 0, while "0" with kParallelRequestsRange expects nothing.
struct RangeCase {
    const char* text;
    tarvex::DsFieldRange range;
    std::optional<std::int64_t> expected;
};

// The cases stand on both sides of a limit where they can: 999 days pass and 1000 do not, 32767
// passes and 32768 does not. Zero is decided by the range and not by the parser, so it passes for
// the log days and the bandwidth but fails for the parallel requests and the history days.
TEST(OptionsFieldRange, EachFieldWithinItsRangeOnly) {
    const RangeCase cases[] = {
        {"0", kLogDelDaysRange, 0},        {"999", kLogDelDaysRange, 999},
        {"1000", kLogDelDaysRange, {}},    {"-1", kLogDelDaysRange, {}},
        {"0", kParallelRequestsRange, {}}, {"1", kParallelRequestsRange, 1},
        {"9999", kRetriesRange, 9999},     {"10000", kRetriesRange, {}},
        {"0", kHistoryDaysRange, {}},      {"100", kHistoryDaysRange, {}},
        {"32767", kBandwidthRange, 32767}, {"32768", kBandwidthRange, {}},
        {"0", kBandwidthRange, 0},         {"1000", kHistoryMaxRange, {}},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(tarvex::ParseInRange(c.text, c.range), c.expected) << c.text;
}

// Both per-user keys are deleted before and after a test. Without the first deletion a test could
// not count on seeing defaults, and without the second its values would reach the next test.
class OptionsUiValues : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        Registry::delete_key(Hive::CurrentUser, tarvex::kProfileUiKey);
        Registry::delete_key(Hive::CurrentUser, tarvex::kProfileInitKey);
    }
};

// Two of the fields can be empty for different reasons: an empty stored means that no value exists
// yet, an empty written that nothing has to be stored.
struct TipsCase {
    bool shown;
    std::optional<std::int32_t> stored;
    std::optional<std::int32_t> written;
};

// One number holds both the switch and the tip's index: its sign is the switch, its size the
// index. Hiding turns 5 into -5 and showing turns it back. Zero has no sign to flip, so showing
// stores 2147483646 instead. INT32_MIN has no positive counterpart in 32 bits, so hiding stores
// -2147483647, which can be negated later. With nothing stored tips are shown already, so showing
// writes nothing while hiding writes 0.
TEST(OptionsStartTips, SignTellsWhetherTipsAreShown) {
    const TipsCase cases[] = {
        {false, 5, -5}, {true, -5, 5}, {true, 0, 2147483646}, {true, {}, {}},
        {false, {}, 0}, {true, 7, 7},  {false, -3, -3},       {false, INT32_MIN, -2147483647},
    };
    for (const TipsCase& c : cases) {
        // The -99 only marks a missing value in the failure message; it takes no part in the
        // comparison.
        EXPECT_EQ(StartTipsToStore(c.shown, c.stored), c.written)
            << c.shown << " " << c.stored.value_or(-99);
    }
    EXPECT_TRUE(TipsShown(std::nullopt));
    EXPECT_TRUE(TipsShown(3));
    // Zero counts as hidden, which is why hiding without a stored value can write 0.
    EXPECT_FALSE(TipsShown(0));
    EXPECT_FALSE(TipsShown(-4));
}

TEST_F(OptionsUiValues, RemoteControlIsOffAndKeepsItsSecretEncrypted) {
    MainOptions o = MainOptions::Read();
    EXPECT_FALSE(o.remote_ctrl);
    EXPECT_TRUE(o.remote_addr.empty());
    EXPECT_EQ(o.log_level, 3);
    EXPECT_EQ(o.log_del_days, 10);
    o.remote_ctrl = true;
    // The blanks around the address are there to show the trimming: it is read back as
    // "localhost:7400".
    o.remote_addr = " localhost:7400 ";
    o.remote_secret = "s3cret";
    o.log_level = 4;
    ASSERT_TRUE(o.Write());
    // The value is read past MainOptions on purpose, because Read() gives the secret back in plain
    // text and would hide what is really stored.
    const std::string stored = tarvex::UiText("RemoteCtrlSecret");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    const MainOptions back = MainOptions::Read();
    EXPECT_TRUE(back.remote_ctrl);
    EXPECT_EQ(back.remote_addr, "localhost:7400");
    EXPECT_EQ(back.remote_secret, "s3cret");
    EXPECT_EQ(back.log_level, 4);

    // A reset puts the switch, the address and the log level back but keeps the secret, so the
    // user does not lose it by pressing the button.
    MainOptions reset = back;
    reset.ResetToDefaults();
    EXPECT_FALSE(reset.remote_ctrl);
    EXPECT_TRUE(reset.remote_addr.empty());
    EXPECT_EQ(reset.remote_secret, "s3cret");
    EXPECT_EQ(reset.log_level, 3);
}

struct BindCase {
    const char* address;
    BindScope scope;
};

TEST(OptionsRemoteControl, EmptyAddressIsLoopbackAndOthersAreClassified) {
    const BindCase cases[] = {
        {"", BindScope::Loopback},
        {":7400", BindScope::Loopback},
        {"localhost", BindScope::Loopback},
        {"localhost:7302", BindScope::Loopback},
        {"127.0.0.1:7302", BindScope::Loopback},
        {"127.1.2.3", BindScope::Loopback},
        {"[::1]:7302", BindScope::Loopback},
        {"::1", BindScope::Loopback},
        {"0.0.0.0:7302", BindScope::Network},
        {"192.168.1.4", BindScope::Network},
        {"server.example:80", BindScope::Network},
        {"[2001:db8::1]:7302", BindScope::Network},
        {"localhost:0", BindScope::Invalid},
        {"localhost:65536", BindScope::Invalid},
        {"localhost:http", BindScope::Invalid},
        {"[::1", BindScope::Invalid},
        {"a b:7302", BindScope::Invalid},
    };
    for (const BindCase& c : cases) {
        EXPECT_EQ(ClassifyBindAddress(c.address), c.scope) << c.address;
    }
}

// Both functions return a text or nothing, and nothing means that there is no objection. An error
// stops the settings from being taken, a warning only informs, so a network address with a secret
// gives a warning and no error.
TEST(OptionsRemoteControl, SwitchedOnNeedsASecretAndWarnsForTheNetwork) {
    MainOptions o;
    EXPECT_FALSE(RemoteCtrlError(o));
    EXPECT_FALSE(RemoteCtrlWarning(o));
    o.remote_ctrl = true;
    // This has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(RemoteCtrlError(o));
    EXPECT_NE(RemoteCtrlError(o)->find("secret"), std::string::npos);
    o.remote_secret = "x";
    EXPECT_FALSE(RemoteCtrlError(o));
    EXPECT_FALSE(RemoteCtrlWarning(o));
    o.remote_addr = "0.0.0.0:7302";
    EXPECT_FALSE(RemoteCtrlError(o));
    ASSERT_TRUE(RemoteCtrlWarning(o));
    EXPECT_NE(RemoteCtrlWarning(o)->find("0.0.0.0:7302"), std::string::npos);
    // The secret is still set here, so the error can only come from the port, which is above
    // 65535.
    o.remote_addr = "host:99999";
    EXPECT_TRUE(RemoteCtrlError(o));
}

// The comparison depends on the switch: while remote control is off on both sides a new address
// does not matter, and once it is on, an address, a secret or the switch itself does.
TEST(OptionsRemoteControl, OnlyAChangeThatMattersTouchesTheServer) {
    MainOptions before;
    MainOptions after = before;
    after.remote_addr = "localhost:7400";
    EXPECT_FALSE(RemoteCtrlChanged(before, after));  // off: the address alone changes nothing
    before.remote_ctrl = after.remote_ctrl = true;
    EXPECT_TRUE(RemoteCtrlChanged(before, after));
    before.remote_addr = after.remote_addr;
    EXPECT_FALSE(RemoteCtrlChanged(before, after));
    after.remote_secret = "new";
    EXPECT_TRUE(RemoteCtrlChanged(before, after));
    // Copying before back takes the new secret out again, so that the switch is the only
    // difference left.
    after = before;
    after.remote_ctrl = false;
    EXPECT_TRUE(RemoteCtrlChanged(before, after));
}

std::function<std::optional<KT_String>()> Answer(std::optional<KT_String> text, int* asked) {
    return [text, asked] {
        ++*asked;
        return text;
    };
}

TEST(OptionsMasterPassword, SettingWithoutOneInForceAsksOnlyForTheNewOne) {
    // An empty password means that none is in force, so the box starts unchecked and there is
    // nothing to prove.
    MasterPassFlow flow{KT_String()};
    EXPECT_FALSE(flow.checked());
    int current = 0;
    int fresh = 0;
    // The answer "x" for the current password would be wrong if it were used; the count of 0 below
    // shows that this prompt is not even opened.
    EXPECT_EQ(
        flow.Clicked(true, Answer(KT_String(u"x"), &current), Answer(KT_String(u"pw"), &fresh)),
        MasterPassFlow::Outcome::Set);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(fresh, 1);
    EXPECT_TRUE(flow.checked());
    EXPECT_EQ(flow.pending(), KT_String(u"pw"));
    // Cancelling a new password leaves the box unchecked and the password empty.
    EXPECT_EQ(flow.Clicked(true, Answer(std::nullopt, &current), Answer(std::nullopt, &fresh)),
              MasterPassFlow::Outcome::Cancelled);
    EXPECT_FALSE(flow.checked());
}

// A wrong or cancelled proof must leave both the box and the pending password as they were. Each
// of the three attempts to remove the password asks once, which gives the count of 3; after the
// right answer the flow remembers the proof and does not ask again.
TEST(OptionsMasterPassword, RemovingOrChangingAPasswordInForceAsksForItOnce) {
    MasterPassFlow flow{KT_String(u"old")};
    EXPECT_TRUE(flow.checked());
    int current = 0;
    int fresh = 0;
    EXPECT_EQ(flow.Clicked(false, Answer(KT_String(u"wrong"), &current), Answer({}, &fresh)),
              MasterPassFlow::Outcome::WrongPassword);
    EXPECT_TRUE(flow.checked());
    EXPECT_EQ(flow.pending(), KT_String(u"old"));
    EXPECT_EQ(flow.Clicked(false, Answer(std::nullopt, &current), Answer({}, &fresh)),
              MasterPassFlow::Outcome::Cancelled);
    EXPECT_EQ(flow.pending(), KT_String(u"old"));
    EXPECT_EQ(flow.Clicked(false, Answer(KT_String(u"old"), &current), Answer({}, &fresh)),
              MasterPassFlow::Outcome::Removed);
    EXPECT_FALSE(flow.checked());
    EXPECT_EQ(current, 3);
    // "never" is not the old password, so a second question would end in WrongPassword and raise
    // the count to 4.
    EXPECT_EQ(flow.Clicked(true, Answer(KT_String(u"never"), &current),
                           Answer(KT_String(u"new"), &fresh)),
              MasterPassFlow::Outcome::Set);
    EXPECT_EQ(current, 3);  // proven once for the sheet
    EXPECT_EQ(flow.pending(), KT_String(u"new"));
}

// Length and time are the low bits of the method, together 3. Content comparison is 4, and its
// second kind is 12, that is 4 with 8 added. Values such as 5 are not in the list, because content
// does not go together with length or time. The click methods also keep at least one comparison
// switched on.
TEST(OptionsRequestRules, CompareMethodRoundTripsAndChoicesExcludeEachOther) {
    for (const std::uint8_t method : {0, 1, 2, 3, 4, 12}) {
        EXPECT_EQ(CompareChoice::FromMethod(method).ToMethod(), method) << int(method);
    }
    CompareChoice c = CompareChoice::FromMethod(3);
    // The field is changed first and the click method called after it, as the method repairs the
    // other choices from the new state. With length off and time on content stays off; once time
    // is off too, content comes on and the method is 4.
    c.length = false;
    c.LengthOrTimeClicked();
    EXPECT_EQ(c.content, ContentCompare::Off);  // time still on
    c.time = false;
    c.LengthOrTimeClicked();
    EXPECT_EQ(c.content, ContentCompare::On);
    EXPECT_EQ(c.ToMethod(), 4);
    // Switching content off would leave nothing to compare by, so length and time both come back.
    // Choosing the second kind then clears them again and gives 12.
    c.content = ContentCompare::Off;
    c.ContentClicked();
    EXPECT_TRUE(c.length && c.time);
    c.content = ContentCompare::Second;
    c.ContentClicked();
    EXPECT_FALSE(c.length || c.time);
    EXPECT_EQ(c.ToMethod(), 12);
}

// The three ends of a request have the bits 1, 2 and 4, and each set is a mask of the ends it
// applies to. The defaults read as follows: history 3 is 1 + 2, and removal at restart is 4 alone.
TEST(OptionsRequestRules, EndActionsFromTheThreeSets) {
    const EndActionSets defaults{.auto_rm_req = 0, .auto_rm_req_st = 4, .auto_hist = 3};
    EXPECT_EQ(defaults.ActionOf(1), EndAction::History);
    EXPECT_EQ(defaults.ActionOf(2), EndAction::History);
    EXPECT_EQ(defaults.ActionOf(4), EndAction::RemoveAtRestart);
    // None has no mask of its own; it is the absence of a bit from the three sets.
    const EndActionSets none =
        EndActionSets::FromActions({EndAction::None, EndAction::None, EndAction::None});
    EXPECT_EQ(none.auto_rm_req | none.auto_rm_req_st | none.auto_hist, 0);
    // The position in the list gives the bit. RemoveNow in the first and third place makes 1 + 4 =
    // 5, and History in the second makes 2.
    const EndActionSets mixed = EndActionSets::FromActions(
        {EndAction::RemoveNow, EndAction::History, EndAction::RemoveNow});
    EXPECT_EQ(mixed.auto_rm_req, 5);
    EXPECT_EQ(mixed.auto_hist, 2);
    EXPECT_EQ(mixed.auto_rm_req_st, 0);
    // The first set wins where a damaged record holds a bit twice.
    const EndActionSets both{.auto_rm_req = 1, .auto_rm_req_st = 1, .auto_hist = 1};
    EXPECT_EQ(both.ActionOf(1), EndAction::RemoveNow);
}

KT_FileEditElem Rule(const char16_t* types, const char16_t* editor, bool resume) {
    KT_FileEditElem rule;
    rule.set_file_type(types);
    rule.set_path_ed(editor);
    rule.set_auto_resume(resume);
    return rule;
}

// A new rule goes to the front, so the rule added first is found at index 1. The typed text is
// compared as a whole: "*.txt" does not match the rule "*.txt,*.doc" and gives -1.
TEST(OptionsEditRules, TypedTextsMatchRulesIgnoringCase) {
    KT_FileEditOpts rules;
    ASSERT_TRUE(rules.add(Rule(u"*.txt,*.doc", u"/usr/bin/gedit", true)));
    ASSERT_TRUE(rules.add(Rule(u"*.c", u"/usr/bin/vi", false)));
    EXPECT_EQ(FindEditRule(rules, u"*.TXT,*.doc"), 1);
    EXPECT_EQ(FindEditRule(rules, u"*.c"), 0);
    EXPECT_EQ(FindEditRule(rules, u"*.txt"), -1);
    // "*.C" is refused because it equals an existing rule but for case. An empty text is refused
    // too.
    EXPECT_FALSE(CanAddEditRule(rules, u"*.C"));
    EXPECT_FALSE(CanAddEditRule(rules, u""));
    EXPECT_TRUE(CanAddEditRule(rules, u"*.h"));
}

class OptionsOwnCert : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarvex-owncert-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string File(const char* name, mode_t mode) {
        const auto path = folder_ / name;
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement. The mode is set afterwards, because the mode at creation depends on the
        // umask.
        std::ofstream(path) << "key";
        ::chmod(path.c_str(), mode);
        return path.string();
    }
    std::filesystem::path folder_;
};

// Without a passphrase the file's mode is the key's only protection, so read access for the group
// alone (0640) is already refused, and a missing file is refused as well. With a passphrase 0644
// is accepted, and with no key file named there is nothing to check.
TEST_F(OptionsOwnCert, EmptyPassphraseOnlyForAKeyFileOfTheOwnerAlone) {
    const std::string private_key = File("a.privkey", 0600);
    const std::string readable = File("b.privkey", 0644);
    const std::string group = File("c.privkey", 0640);
    EXPECT_FALSE(KeyPassphraseError(private_key, ""));
    EXPECT_TRUE(KeyPassphraseError(readable, ""));
    EXPECT_TRUE(KeyPassphraseError(group, ""));
    EXPECT_TRUE(KeyPassphraseError((folder_ / "missing").string(), ""));
    EXPECT_FALSE(KeyPassphraseError(readable, "pass"));
    EXPECT_FALSE(KeyPassphraseError("", ""));
    // An empty path means that no file is chosen and is accepted. A folder is refused although it
    // exists.
    EXPECT_TRUE(OwnFileAcceptable(""));
    EXPECT_TRUE(OwnFileAcceptable(readable));
    EXPECT_FALSE(OwnFileAcceptable(folder_.string()));
    EXPECT_FALSE(OwnFileAcceptable((folder_ / "missing").string()));
}

TEST(OptionsOwnCertRules, PassphraseStoredEncryptedAndReadBack) {
    // An empty passphrase stays an empty text instead of being encrypted, so "no passphrase" can
    // be told from the stored value.
    EXPECT_EQ(StoredPassphrase(""), "");
    const std::string stored = StoredPassphrase("top secret");
    EXPECT_EQ(stored.find("secret"), std::string::npos);
    // The stored form consists of lowercase hexadecimal digits alone, so it can be kept as plain
    // text.
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(PassphraseOfStored(stored), "top secret");
    EXPECT_EQ(InvalidPathMessage("/x/y"), "An invalid path specified (/x/y).");
}

TEST(OptionsOwnCertRules, WizardChecksAndTheCommonNameFollowing) {
    EXPECT_EQ(CheckFirstPage("a", "b"), FirstPageCheck::Mismatch);
    EXPECT_EQ(CheckFirstPage("", ""), FirstPageCheck::NoPassWarning);
    EXPECT_EQ(CheckFirstPage("a", "a"), FirstPageCheck::Ok);
    KT_CertInfo info;
    SubjectFollow follow;
    // Both fields are empty here, which shows that the common name is looked at first.
    EXPECT_EQ(FirstEmptySubjectField(info), SubjectField::CommonName);
    // The common name follows the organization until the user edits it. After CommonNameEdited the
    // new organization "Acme Ltd" leaves "host" in place.
    info.o = u"Acme";
    follow.OrganizationEdited(info);
    EXPECT_EQ(info.cn, KT_String(u"Acme"));
    EXPECT_EQ(FirstEmptySubjectField(info), SubjectField::None);
    info.cn = u"host";
    follow.CommonNameEdited();
    info.o = u"Acme Ltd";
    follow.OrganizationEdited(info);
    EXPECT_EQ(info.cn, KT_String(u"host"));
    info.o = KT_String();
    EXPECT_EQ(FirstEmptySubjectField(info), SubjectField::Organization);

    EXPECT_TRUE(ValidCertName("mycert"));
    // The name becomes part of a file path, as FilesOf shows, so a name that leads out of the
    // folder is refused.
    EXPECT_FALSE(ValidCertName("../x"));
    EXPECT_FALSE(ValidCertName(""));
    const OwnCertFiles files = FilesOf("/data/", "mycert");
    EXPECT_EQ(files.cert, "/data/mycert.crt");
    EXPECT_EQ(files.key, "/data/mycert.privkey");
    const std::int64_t midnight = LocalMidnight(2030, 6, 15);
    ASSERT_GT(midnight, 0);
    const std::time_t t = static_cast<std::time_t>(midnight);
    std::tm tm{};
    // The result is read back in local time, since the midnight asked for is the local one and not
    // that of UTC.
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_hour, 0);
    EXPECT_EQ(tm.tm_min, 0);
    EXPECT_EQ(tm.tm_mday, 15);
    // mktime alone would turn 30 February into 2 March; a day that does not exist must give -1
    // instead.
    EXPECT_EQ(LocalMidnight(2030, 2, 30), -1);
}

// The numbers passed are the entries' ids and not their places in the list: id 3 is still found
// when it is the last entry left.
TEST(OptionsTrustList, DeletesWhatItCanSavesAndReportsTheRest) {
    options_test::FakeStore store;
    store.Put(1, u"a.example:21", u"a", u"CA");
    store.Put(2, u"b.example:21", u"b", u"CA");
    store.Put(3, u"c.example:21", u"c", u"CA");
    EXPECT_FALSE(DeleteTrusted(store, {}));
    EXPECT_EQ(store.saves, 0);
    // Id 1 exists and 9 does not, so one of two is deleted, the message says so, and the store is
    // saved once for the whole call.
    const std::optional<std::string> partial = DeleteTrusted(store, {1, 9});
    ASSERT_TRUE(partial);
    EXPECT_NE(partial->find("1 of 2"), std::string::npos);
    EXPECT_EQ(store.entries(), 2u);
    EXPECT_EQ(store.saves, 1);
    // A failed save is reported, but the entry stays deleted in memory. The count goes from 3 to 2
    // to 1, and deleting id 3 afterwards leaves 0.
    store.save_ok = false;
    const std::optional<std::string> unsaved = DeleteTrusted(store, {2});
    ASSERT_TRUE(unsaved);
    EXPECT_NE(unsaved->find("saved"), std::string::npos);
    store.save_ok = true;
    EXPECT_FALSE(DeleteTrusted(store, {3}));
    EXPECT_EQ(store.entries(), 0u);
}

}  // namespace options_rules_test

namespace options_rules_test {

// Hours run from 0 to 23 and minutes from 0 to 59, so 24:00 and 10:60 are refused. Single digits
// and blanks around a window are accepted, and a window may pass midnight, as 22:00-6:00 does. A
// comma at the end is refused because no window follows it.
TEST(OptionsBandwidth, TimeWindowsAreCheckedBeforeTheLibraryTakesThem) {
    using tarvex::options::ValidBandwidthWindows;
    EXPECT_TRUE(ValidBandwidthWindows(""));
    EXPECT_TRUE(ValidBandwidthWindows("10:30-12:00,01:00-08:00"));
    EXPECT_TRUE(ValidBandwidthWindows(" 22:00-6:00 , 9:5-9:55 "));
    EXPECT_FALSE(ValidBandwidthWindows("10:30"));
    EXPECT_FALSE(ValidBandwidthWindows("24:00-01:00"));
    EXPECT_FALSE(ValidBandwidthWindows("10:60-11:00"));
    EXPECT_FALSE(ValidBandwidthWindows("10:30-12:00,"));
    EXPECT_FALSE(ValidBandwidthWindows("ten-eleven"));
}

}  // namespace options_rules_test
