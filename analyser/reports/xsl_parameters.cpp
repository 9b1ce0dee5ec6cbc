/*
 * Searches a vector of pairs from the front; adding a repeated name overwrites its value.
 */
#include "analyser/reports/xsl_parameters.h"

void XslParameters::AddParameter(std::string_view name, std::string_view value) {
    for (auto& item : items_) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    items_.emplace_back(std::string(name), std::string(value));
}

// The pointer leads into items_, so a later AddParameter can invalidate it.
const std::string* XslParameters::Find(std::string_view name) const {
    for (const auto& item : items_)
        if (item.first == name) return &item.second;
    return nullptr;
}
