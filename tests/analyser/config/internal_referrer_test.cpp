// The internal referrer: derived from the home page, handed to the engine, and its element.
#include "analyser/config/cls_internal_referrer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analyser/config/config_test_support.h"
#include "tests/analyser/reports/recording_engine.h"

namespace {

TEST(ClsInternalReferrer, HostAndPathFollowTheHomePage) {
    struct Case {
        const char* url;
        const char* host;
        const char* uri;
    };
    // The host loses its port and a leading www and becomes lower case. In the path only the text
    // after the last slash decides: with a dot it is dropped as a file name (/~site/index.htm
    // gives /~site/), without one a slash is added (/a.b/c gives /a.b/c/). The query is not cut
    // off first, so /p.asp?u=/x ends in x and becomes /p.asp?u=/x/. A bare root gives an empty
    // path.
    const Case cases[] = {
        {"http://www.Example.com/~site/index.htm", "example.com", "/~site/"},
        {"http://example.com/p.asp?u=/x", "example.com", "/p.asp?u=/x/"},
        {"http://WWW.Example.COM/", "example.com", ""},
        {"https://shop.example.com", "shop.example.com", ""},
        {"http://example.com/a/b", "example.com", "/a/b/"},
        {"http://example.com/a.b/c", "example.com", "/a.b/c/"},
        {"http://example.com/index.htm", "example.com", ""},
        {"http://Example.com:8080/docs/", "example.com", "/docs/"},
        {"", "", ""},
        {"mailto:someone", "", ""},
    };
    for (const Case& c : cases) {
        ClsInternalReferrer referrer;
        // Old values are set first so that the cases expecting empty texts prove that a URL
        // without host or path clears them.
        referrer.SetHostName("old");
        referrer.SetUri("/old/");
        referrer.ExtractHostAndUri(c.url);
        EXPECT_EQ(referrer.HostName(), c.host) << c.url;
        EXPECT_EQ(referrer.Uri(), c.uri) << c.url;
    }
    ClsInternalReferrer manual;
    // With AutoCalc off ExtractHostAndUri must leave typed values alone, capitals included.
    manual.AutoCalc = false;
    manual.SetHostName("Typed.Example");
    manual.SetUri("/typed/");
    manual.ExtractHostAndUri("http://www.example.com/~site/index.htm");
    EXPECT_EQ(manual.HostName(), "Typed.Example");
    EXPECT_EQ(manual.Uri(), "/typed/");
}

TEST(ClsInternalReferrer, EngineGetsALowerCaseHostAndNoPrefixForTheRoot) {
    struct Case {
        const char* host;
        const char* uri;
        std::vector<std::string> calls;
    };
    // Only the host is put in lower case; the path keeps its case, and a typed www stays. An empty
    // path and "/" both go over as null, meaning no prefix, whereas an empty host goes over as an
    // empty text.
    const Case cases[] = {
        {"WWW.Example.com",
         "",
         {"SetOption_String(1, www.example.com)", "SetOption_String(2, (null))"}},
        {"example.com", "/", {"SetOption_String(1, example.com)", "SetOption_String(2, (null))"}},
        {"example.com",
         "/~Site/",
         {"SetOption_String(1, example.com)", "SetOption_String(2, /~Site/)"}},
        {"", "", {"SetOption_String(1, )", "SetOption_String(2, (null))"}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps the calls of one case out of the comparison of the
        // next.
        auto engine = std::make_shared<reports_test::RecordingEngine>();
        reports_test::ScopedEngine scope(engine);
        ClsInternalReferrer referrer;
        referrer.SetHostName(c.host);
        referrer.SetUri(c.uri);
        referrer.SetLv2Options();
        EXPECT_EQ(engine->calls, c.calls) << c.host << " " << c.uri;
        EXPECT_EQ(referrer.HostName(), c.host);  // the object keeps what was typed
    }
}

TEST(ClsInternalReferrer, ElementRoundTripsAndReadsAsItStands) {
    ClsInternalReferrer referrer;
    referrer.AutoCalc = false;
    referrer.SetHostName(" Example.com ");
    // The path holds "]]>", the very text that ends a CDATA section, so it cannot be written into
    // one section as it stands.
    referrer.SetUri("/a]]>b/");
    XMLUtils::XmlDocPtr doc = XMLUtils::NewDocument();
    xmlNode* element = config_test::Owned(doc.get(), referrer.ObjectToXml(doc.get()));
    // The writer splits "]]>" over two sections: the first ends after "]]" and the second starts
    // with ">". Reading joins them again. The blanks around the host survive both ways.
    EXPECT_EQ(config_test::Dump(element),
              "<InternalReferrer AutoCalc=\"False\"><HostName> Example.com </HostName>"
              "<Uri><![CDATA[/a]]]]><![CDATA[>b/]]></Uri></InternalReferrer>");
    ClsInternalReferrer back;
    ASSERT_TRUE(back.XmlToObject(element));
    EXPECT_FALSE(back.AutoCalc);
    EXPECT_EQ(back.HostName(), " Example.com ");
    EXPECT_EQ(back.Uri(), "/a]]>b/");
    auto copy = back.Clone();
    EXPECT_EQ(copy->Uri(), "/a]]>b/");

    auto bare = XMLUtils::ParseXml("<InternalReferrer AutoCalc='perhaps'/>");
    ClsInternalReferrer read;
    // Both members start with values other than the expected ones. An AutoCalc that cannot be
    // understood reads as true, and a missing HostName empties the old one instead of leaving it.
    read.AutoCalc = false;
    read.SetHostName("x");
    ASSERT_TRUE(read.XmlToObject(xmlDocGetRootElement(bare.get())));
    EXPECT_TRUE(read.AutoCalc);
    EXPECT_EQ(read.HostName(), "");
    EXPECT_FALSE(read.XmlToObject(nullptr));
}

}  // namespace
