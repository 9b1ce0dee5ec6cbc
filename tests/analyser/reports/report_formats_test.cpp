// The three output formats: their table, the registry and XML forms of the choice, and the
// stylesheet parameters they add.
#include <gtest/gtest.h>

#include <string>

#include "analyser/common/reg_util.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/xsl_parameters.h"
#include "tests/analyser/common/test_env.h"

namespace {

TEST(ClsReportFormats, TheThreeFormats) {
    struct Row {
        const char* key;
        const char* title;
        const char* dot_ext;
        const char* xsl_ext;
        bool chart;
        bool html;
        bool selected;
    };
    // The rows stand in id order, so id 1 is rows[0]. Word files are named .doc but are made with
    // the "htm" stylesheets, which is why DotExt and XslExt are separate columns.
    const Row rows[] = {
        {"html", "HTML (.htm)", ".htm", "htm", true, true, true},
        {"word", "Microsoft Word (.doc)", ".doc", "htm", true, true, false},
        {"csv", "Microsoft Excel (.csv)", ".csv", "csv", false, false, false},
    };
    ClsReportFormats formats;
    ASSERT_EQ(formats.Count(), 3);
    for (int id = 1; id <= 3; ++id) {
        const Row& row = rows[id - 1];
        const ClsReportFormat* format = formats.ItemById(id);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->Id(), id);
        EXPECT_EQ(format->Key(), row.key);
        EXPECT_EQ(format->Title(), row.title);
        EXPECT_EQ(format->DotExt(), row.dot_ext);
        EXPECT_EQ(format->XslExt(), row.xsl_ext);
        EXPECT_EQ(format->IncludesChart, row.chart);
        EXPECT_EQ(format->IncludesHtml, row.html);
        EXPECT_EQ(format->Selected, row.selected);
        // Compares pointers: both lookups must lead to the same object, or a change of Selected
        // made through one would not be seen through the other.
        EXPECT_EQ(formats.ItemByKey(row.key), format);
    }
    // Ids run from 1 to 3, and the numbers just outside that range give null.
    EXPECT_EQ(formats.ItemById(0), nullptr);
    EXPECT_EQ(formats.ItemById(4), nullptr);
    EXPECT_TRUE(formats.IncludesChart());
    // The two questions are asked of the selected formats only. With CSV alone selected both
    // answers are no, although the unselected HTML and Word formats still allow charts.
    formats.ItemById(1)->Selected = false;
    formats.ItemById(3)->Selected = true;
    EXPECT_FALSE(formats.IncludesChart());
    EXPECT_FALSE(formats.IncludesHtml());
}

TEST(ClsReportFormats, RegistryFormSelectsAndSavesBackTheSame) {
    // Created before the first registry call and kept until the end, so the saves and reads below
    // share one store.
    common_test::IsolatedHome home;
    ClsReportFormats formats;
    // Each selected id has a blank on both sides, so neighbours are two blanks apart: ids 1 and 3
    // give " 1  3 ".
    EXPECT_EQ(formats.SelectionsText(), " 1 ");
    formats.ApplySelectionsText(" 1  3 ");
    EXPECT_TRUE(formats.ItemById(1)->Selected);
    EXPECT_FALSE(formats.ItemById(2)->Selected);
    EXPECT_TRUE(formats.ItemById(3)->Selected);
    EXPECT_EQ(formats.SelectionsText(), " 1  3 ");
    formats.Selections_SaveToRegistry();
    EXPECT_EQ(RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "ReportFormats"),
              " 1  3 ");

    ClsReportFormats read;
    read.Selections_ReadFromRegistry();
    EXPECT_EQ(read.SelectionsText(), " 1  3 ");

    // The loop variable must be a reference, or only copies would be deselected. An empty
    // selection is written as two blanks, which keeps it distinct from an empty value.
    for (ClsReportFormat& format : read) format.Selected = false;
    EXPECT_EQ(read.SelectionsText(), "  ");
    read.Selections_SaveToRegistry();
    // A new object starts with format 1 selected. Ending with nothing selected shows that the
    // stored value was applied.
    ClsReportFormats none;
    none.Selections_ReadFromRegistry();
    EXPECT_EQ(none.SelectionsText(), "  ") << "two blanks select nothing";

    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "ReportFormats", "");
    ClsReportFormats unchanged;
    unchanged.Selections_ReadFromRegistry();
    EXPECT_EQ(unchanged.SelectionsText(), " 1 ") << "an empty value changes nothing";
}

TEST(ClsReportFormats, XmlForm) {
    struct Row {
        const char* text;
        // The expected return value. A false result does not mean that the selection is untouched:
        // ids read before the bad part stay selected.
        bool read;
        const char* selection;
    };
    // The XML form has single blanks between ids. "2 x" keeps 2 and fails at x, "7" fails as no
    // format has that id, and "1  3" fails at the second blank, so 3 is not selected. In each of
    // these the default selection is gone.
    for (const Row& row :
         {Row{"1 3", true, " 1  3 "}, Row{"", true, "  "}, Row{" 2 ", true, " 2 "},
          Row{"2 x", false, " 2 "}, Row{"7", false, "  "}, Row{"1  3", false, " 1 "}}) {
        const auto doc =
            XMLUtils::ParseXml("<ReportFormats>" + std::string(row.text) + "</ReportFormats>");
        ClsReportFormats formats;
        EXPECT_EQ(formats.XmlToObject(xmlDocGetRootElement(doc.get())), row.read) << row.text;
        EXPECT_EQ(formats.SelectionsText(), row.selection) << row.text;
    }
    ClsReportFormats formats;
    formats.ApplySelectionsText(" 1  3 ");
    auto doc = XMLUtils::NewDocument();
    xmlNode* element = formats.ObjectToXml(doc.get());
    // Hands the element to the document, which frees it together with the rest of the tree.
    xmlDocSetRootElement(doc.get(), element);
    EXPECT_EQ(XMLUtils::GetNodeText(element, "."), "1 3");
    EXPECT_FALSE(formats.XmlToObject(nullptr));
}

TEST(ClsReportFormat, StylesheetParameters) {
    struct Row {
        int id;
        const char* name;
        const char* value;
    };
    // HTML and Word use the same stylesheets and differ by the value of IncludeDynamic, while CSV
    // gets a parameter of another name. Each format adds exactly one.
    for (const Row& row : {Row{1, "IncludeDynamic", "1"}, Row{2, "IncludeDynamic", "0"},
                           Row{3, "IncludeHeader", "1"}}) {
        XslParameters parameters;
        ClsReportFormat::Standard(row.id).AddParameters(parameters);
        ASSERT_EQ(parameters.Items().size(), 1u) << row.id;
        EXPECT_EQ(parameters.Items()[0].first, row.name);
        EXPECT_EQ(parameters.Items()[0].second, row.value);
    }
    // An id outside the table still gives an object that keeps its id, but it adds no parameters.
    XslParameters none;
    ClsReportFormat::Standard(4).AddParameters(none);
    EXPECT_TRUE(none.Items().empty());
    EXPECT_EQ(ClsReportFormat::Standard(4).Id(), 4);
}

}  // namespace
