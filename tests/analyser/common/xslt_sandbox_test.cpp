// The stylesheet cache of the transforms: while a cache is open a stylesheet is compiled once and
// serves every transform with its own parameters; without one every transform compiles again
// (an edited stylesheet takes effect at once); a stylesheet that does not compile is never kept.
#include "analyser/common/xslt_sandbox.h"

#include <gtest/gtest.h>

#include <string>

#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {

constexpr const char* kStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:param name=\"Who\" select=\"'nobody'\"/>"
    "<xsl:template match=\"/\"><xsl:value-of select=\"concat($Who, ':', /a)\"/></xsl:template>"
    "</xsl:stylesheet>";

std::string Transform(const std::string& stylesheet, const std::string& who) {
    const auto doc = XMLUtils::ParseXml("<a>1</a>");
    std::string output;
    std::string error;
    if (!XsltSandbox::TransformToString(doc.get(), stylesheet, {{"Who", who}}, output, &error))
        return "failed: " + error;
    return output;
}

TEST(StylesheetCache, CompilesEachStylesheetOnceWhileOpen) {
    common_test::TempDir dir;
    const std::string path = dir.str("page.xsl");
    ASSERT_TRUE(platform::write_file_atomic(path, kStylesheet));

    long before = XsltSandbox::Compilations();
    EXPECT_EQ(Transform(path, "ann"), "ann:1");
    EXPECT_EQ(Transform(path, "bob"), "bob:1");
    EXPECT_EQ(XsltSandbox::Compilations() - before, 2) << "no cache: compiled every time";
    {
        const XsltSandbox::StylesheetCache cache;
        before = XsltSandbox::Compilations();
        EXPECT_EQ(Transform(path, "ann"), "ann:1");
        EXPECT_EQ(Transform(path, "bob"), "bob:1") << "each transform has its own parameters";
        {
            const XsltSandbox::StylesheetCache inner;  // joins the open one
            EXPECT_EQ(Transform(path, "cy"), "cy:1");
        }
        EXPECT_EQ(Transform(path, "di"), "di:1");
        EXPECT_EQ(XsltSandbox::Compilations() - before, 1);
        EXPECT_EQ(cache.Size(), 1);
    }
    // Closed: an edited stylesheet is read again.
    ASSERT_TRUE(platform::write_file_atomic(
        path, std::string(kStylesheet).replace(std::string(kStylesheet).find("':'"), 3, "'='")));
    EXPECT_EQ(Transform(path, "ann"), "ann=1");
}

TEST(StylesheetCache, AStylesheetThatDoesNotCompileIsNotKept) {
    common_test::TempDir dir;
    const std::string path = dir.str("broken.xsl");
    ASSERT_TRUE(platform::write_file_atomic(path, "<xsl:stylesheet/>"));
    const XsltSandbox::StylesheetCache cache;
    EXPECT_EQ(Transform(path, "ann").rfind("failed: ", 0), 0u);
    EXPECT_EQ(Transform(path, "ann").rfind("failed: ", 0), 0u);
    EXPECT_EQ(cache.Size(), 0);
}

}  // namespace
