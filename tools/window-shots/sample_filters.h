// A filter of the sample data: one test set from its single-line form, named (or named from its
// tests when name is empty).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "analyser/filters/cls_filter.h"

inline std::shared_ptr<ClsFilter> SampleFilter(const std::string& name, std::int32_t action,
                                               int test_id, const std::string& line) {
    auto filter = std::make_shared<ClsFilter>();
    filter->SetAction(action);
    filter->Tests().ItemById(test_id)->SetAsSingleLine(line);
    if (name.empty()) {
        filter->DoAutoName();
    } else {
        filter->SetName(name);
        filter->SetAutoName(false);
    }
    return filter;
}
