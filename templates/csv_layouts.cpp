/*
 * Finds a stylesheet's layout by scanning the table for the first equal digest.
 */
#include "templates/csv_layouts.h"

namespace lv2res {

const CsvLayout* find_csv_layout(std::uint64_t digest) {
    for (const CsvLayout& layout : csv_layouts())
        if (layout.digest == digest) return &layout;
    return nullptr;
}

}  // namespace lv2res
