// The run options: defaults, the element "RunOptions" and the registry value.
#include "analyser/reports/cls_run_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/xml_utils.h"
#include "tests/analyser/common/test_env.h"

namespace {

// Checks how ClsRunOptions turns into XML text and back, and how it is kept in a registry value.
// The text below is the exact form of a default object, so it fixes field order, spelling of
// booleans and default values at once. Reading starts from the defaults and then applies the
// children it understands, which is why a missing or unusable value ends as the default and not as
// the object's earlier value. Text that does not parse must leave the object untouched.
constexpr const char* kDefaults =
    "<RunOptions><CreateCharts>False</CreateCharts><DoDnsLookups>False</DoDnsLookups>"
    "<ShowQueryStrings>False</ShowQueryStrings><WrapUrls>True</WrapUrls>"
    "<PathAnalysisDepth>20</PathAnalysisDepth><TopDirectoriesDepth>1</TopDirectoriesDepth>"
    "<NetClrAllBrands>False</NetClrAllBrands></RunOptions>";

// Joins the text of the root's children with commas in document order, so a swapped pair of fields
// shows even without their names.
std::string ChildTexts(const std::string& xml) {
    const auto doc = XMLUtils::ParseXml(xml);
    std::string texts;
    for (xmlNode* child = xmlDocGetRootElement(doc.get())->children; child != nullptr;
         child = child->next)
        texts += (texts.empty() ? "" : ",") + XMLUtils::GetNodeText(child, ".");
    return texts;
}

ClsRunOptions Read(const std::string& children) {
    ClsRunOptions options;
    options.CreateCharts = true;  // overwritten by the Clear of every read
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed read is
    // recorded and the test goes on.
    EXPECT_TRUE(options.FromXmlText("<RunOptions>" + children + "</RunOptions>")) << children;
    return options;
}

TEST(ClsRunOptions, DefaultsSerialiseInFieldOrder) {
    const ClsRunOptions options;
    EXPECT_EQ(options.ToXmlText(), kDefaults);
    EXPECT_EQ(ChildTexts(options.ToXmlText()), "False,False,False,True,20,1,False");
    ClsRunOptions read;
    // Set to the opposite of the default, so the comparison shows that reading really replaces it.
    read.DoDnsLookups = true;
    ASSERT_TRUE(read.FromXmlText(kDefaults));
    EXPECT_EQ(read, ClsRunOptions());

    ClsRunOptions changed;
    changed.CreateCharts = true;
    changed.PathAnalysisDepth = 7;
    changed.NetClrAllBrands = true;
    EXPECT_EQ(*changed.Clone(), changed);
    ClsRunOptions copy;
    // Three fields that differ from the defaults go through the text, so a field lost on the way
    // would come back as its default and break the equality.
    ASSERT_TRUE(copy.FromXmlText(changed.ToXmlText()));
    EXPECT_EQ(copy, changed);
    changed.Clear();
    EXPECT_EQ(changed, ClsRunOptions());
}

// The leading number is rounded to the nearest whole one, with halves going to the even neighbour:
// 2.5 gives 2, 3.5 gives 4 and 0.6 gives 1. A result below 1, a text without a number or a value
// too large for an int leaves the default of 20.
TEST(ClsRunOptions, DepthsReadTheirLeadingNumberAndKeepDefaultsBelowOne) {
    struct Row {
        const char* text;
        int depth;
    };
    for (const Row& row :
         {Row{"2.5", 2}, Row{"3.5", 4}, Row{"12abc", 12}, Row{"abc", 20}, Row{"0.6", 1},
          Row{"0", 20}, Row{"-3", 20}, Row{" 9 ", 9}, Row{"", 20}, Row{"99999999999", 20}}) {
        const ClsRunOptions options =
            Read(std::string("<PathAnalysisDepth>") + row.text + "</PathAnalysisDepth>");
        EXPECT_EQ(options.PathAnalysisDepth, row.depth) << row.text;
        EXPECT_EQ(options.TopDirectoriesDepth, 1);
    }
    // Zero stands for no usable number; as it is below 1, the reader keeps the default.
    EXPECT_EQ(ClsRunOptions::DepthFromText("abc"), 0);
}

// Case does not matter, and a number other than 0 is true, so -1 is too.
TEST(ClsRunOptions, BooleansReadTrueFalseOrNumbers) {
    struct Row {
        const char* text;
        bool value;
    };
    for (const Row& row :
         {Row{"true", true}, Row{"TRUE", true}, Row{"1", true}, Row{"-1", true},
          Row{"False", false}, Row{"0", false}, Row{"yes", false}, Row{"", false}}) {
        const ClsRunOptions options =
            Read(std::string("<DoDnsLookups>") + row.text + "</DoDnsLookups>");
        EXPECT_EQ(options.DoDnsLookups, row.value) << row.text;
    }
    // DoDnsLookups is false by default, so its row for "yes" cannot tell a kept default from a
    // value read as false. WrapUrls is true by default and can. The unknown element Extra must not
    // make the read fail.
    EXPECT_TRUE(Read("<WrapUrls>yes</WrapUrls><Extra>1</Extra>").WrapUrls)
        << "yes keeps the default";
}

TEST(ClsRunOptions, Registry) {
    common_test::IsolatedHome home;
    ClsRunOptions options;
    options.ShowQueryStrings = true;
    EXPECT_FALSE(options.LoadFromRegistry(false)) << "no value yet";
    EXPECT_TRUE(options.ShowQueryStrings);
    // The argument asks for a clear before loading, which takes effect even when there is no value
    // to load.
    EXPECT_FALSE(options.LoadFromRegistry(true));
    EXPECT_EQ(options, ClsRunOptions()) << "cleared first";

    options.TopDirectoriesDepth = 4;
    options.SaveToRegistry();
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "RunOptions"),
              options.ToXmlText());
    ClsRunOptions loaded;
    EXPECT_TRUE(loaded.LoadFromRegistry(true));
    EXPECT_EQ(loaded.TopDirectoriesDepth, 4);

    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "RunOptions",
                       "<RunOptions><PathAnalysisDepth>0</PathAnalysisDepth></RunOptions>");
    loaded.CreateCharts = true;
    EXPECT_TRUE(loaded.LoadFromRegistry(false));
    // CreateCharts was not in the stored text and still goes back to False, and a depth of 0 is
    // refused in favour of 20, so the result equals a new object.
    EXPECT_EQ(loaded, ClsRunOptions());

    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "RunOptions",
                       "<RunOptions><CreateCharts>True");
    // False differs from the default here, so a clear made before the parse failed would show.
    loaded.WrapUrls = false;
    EXPECT_FALSE(loaded.LoadFromRegistry(false));
    EXPECT_FALSE(loaded.WrapUrls) << "a broken value changes nothing";
}

}  // namespace
