// The stylesheet cache of the transforms: through a cache a stylesheet is compiled once and
// serves every transform with its own parameters, and its rows-apart mark is read once; without
// one every transform compiles again (an edited stylesheet takes effect at once); a stylesheet
// that does not compile is never kept.
#include "analyser/common/xslt_sandbox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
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

std::string Transform(const std::string& stylesheet, const std::string& who,
                      XsltSandbox::StylesheetCache* cache = nullptr) {
    const auto doc = XMLUtils::ParseXml("<a>1</a>");
    std::string output;
    std::string error;
    if (!XsltSandbox::TransformToString(doc.get(), stylesheet, {{"Who", who}}, output, &error,
                                        cache))
        return "failed: " + error;
    return output;
}

TEST(StylesheetCache, CompilesEachStylesheetOnceForTheTransformsHandedIt) {
    common_test::TempDir dir;
    const std::string path = dir.str("page.xsl");
    ASSERT_TRUE(platform::write_file_atomic(path, kStylesheet));

    long before = XsltSandbox::Compilations();
    EXPECT_EQ(Transform(path, "ann"), "ann:1");
    EXPECT_EQ(Transform(path, "bob"), "bob:1");
    EXPECT_EQ(XsltSandbox::Compilations() - before, 2) << "no cache: compiled every time";
    {
        XsltSandbox::StylesheetCache cache;
        before = XsltSandbox::Compilations();
        EXPECT_EQ(Transform(path, "ann", &cache), "ann:1");
        EXPECT_EQ(Transform(path, "bob", &cache), "bob:1")
            << "each transform has its own parameters";
        EXPECT_EQ(Transform(path, "cy"), "cy:1") << "a transform without the cache compiles";
        EXPECT_EQ(Transform(path, "di", &cache), "di:1");
        EXPECT_EQ(XsltSandbox::Compilations() - before, 2);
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
    XsltSandbox::StylesheetCache cache;
    EXPECT_EQ(Transform(path, "ann", &cache).rfind("failed: ", 0), 0u);
    EXPECT_EQ(Transform(path, "ann", &cache).rfind("failed: ", 0), 0u);
    EXPECT_EQ(cache.Size(), 0);
}

// A stylesheet marked as rendering the rows apart: the mark's digest is that of the file without
// the mark's line.
std::string MarkedStylesheet() {
    const std::string body = std::string(kStylesheet) + "\n";
    std::uint64_t digest = 0xCBF29CE484222325ULL;
    for (const char c : body) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001B3ULL;
    }
    char mark[17];
    std::snprintf(mark, sizeof mark, "%016llx", static_cast<unsigned long long>(digest));
    return std::string(kStylesheet) + "\n<!-- Rows apart " + mark + " -->\n";
}

TEST(StylesheetCache, ReadsTheRowsApartMarkOnceForItsLife) {
    common_test::TempDir dir;
    const std::string path = dir.str("rows.xsl");
    const std::string marked = MarkedStylesheet();
    ASSERT_TRUE(platform::write_file_atomic(path, marked));
    EXPECT_TRUE(XsltSandbox::RendersRowsApart(path));
    XsltSandbox::StylesheetCache cache;
    EXPECT_TRUE(XsltSandbox::RendersRowsApart(path, &cache));
    EXPECT_EQ(Transform(path, "ann", &cache), "ann:1") << "the mark is a comment";
    EXPECT_EQ(cache.MarksRead(), 1);
    EXPECT_EQ(cache.Size(), 1) << "one entry holds the mark and the compiled stylesheet";
    // Edited after the run read it: the run keeps its answer, a transform outside it does not.
    ASSERT_TRUE(platform::write_file_atomic(path, marked + " "));
    EXPECT_TRUE(XsltSandbox::RendersRowsApart(path, &cache));
    EXPECT_FALSE(XsltSandbox::RendersRowsApart(path));
    EXPECT_EQ(cache.MarksRead(), 1);
}

}  // namespace
