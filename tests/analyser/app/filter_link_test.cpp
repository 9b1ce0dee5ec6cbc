// The filter links of the report pages start with the text the drop handler looks for: the
// stylesheets the template library generates carry OleDnd::kFilterLinkPrefix as it stands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analyser/app/ole_dnd_state.h"
#include "platform/atomic_file.h"

#ifdef LV_GENERATED_XSL_DIR

namespace {

TEST(FilterLink, StylesheetsWriteTheDropHandlersPrefix) {
    const std::string marker = "<xsl:variable name=\"FilterLinkPrefix\" select=\"'";
    int sheets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(LV_GENERATED_XSL_DIR)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with("-htm.xsl")) continue;
        const std::string text = platform::read_file(entry.path()).value_or("");
        const std::size_t at = text.find(marker);
        if (at == std::string::npos) continue;
        const std::size_t start = at + marker.size();
        EXPECT_EQ(text.substr(start, text.find('\'', start) - start), OleDnd::kFilterLinkPrefix)
            << name;
        ++sheets;
    }
    EXPECT_GE(sheets, 60);
}

}  // namespace

#endif
