// What the run's reports and filters ask of visit building besides the hits themselves: the
// agent classification of every closed visit, and the query texts of its hits. Set while the
// reports and filters are chosen, read as the lines are read.
#pragma once

namespace lv2 {

struct RunNeeds {
    bool classify = false;     // a report or filter reads the agent's category or brand
    bool query_split = false;  // a filter tests query parameters
};

}  // namespace lv2
