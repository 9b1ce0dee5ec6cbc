// The parameters of one transform, in the order they were added. A later value for the same name
// replaces the earlier one in place (the processor keeps one value per name). Values are passed
// to the stylesheet as strings; XPath converts them to numbers where a stylesheet compares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XslParameters {
public:
    void AddParameter(std::string_view name, std::string_view value);
    void AddParameter(std::string_view name, std::int64_t value) {
        AddParameter(name, std::to_string(value));
    }
    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& Items() const {
        return items_;
    }
    // The value given for name, or nullptr.
    [[nodiscard]] const std::string* Find(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> items_;
};
