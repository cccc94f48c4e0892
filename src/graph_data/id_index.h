#pragma once
// Distinct ids, numbered 0, 1, 2, ... in the order they were first added, and found again by id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "graph_data/graph_data.h"

namespace graph_data {

// An open hash table of four-byte numbers that probes the ids it keeps in order: a million ids take
// 16 MB, not the 50 of a node-based map.
class IdIndex {
public:
    explicit IdIndex(std::size_t expected = 0);

    std::optional<std::uint32_t> find(Id id) const;
    // The number of id, and whether it was new: then it is size() - 1.
    std::pair<std::uint32_t, bool> add(Id id);

    Id id(std::uint32_t number) const { return m_ids[number]; }
    std::size_t size() const { return m_ids.size(); }

private:
    std::size_t slot_of(Id id) const;
    void grow();

    std::vector<Id> m_ids;               // by number
    std::vector<std::uint32_t> m_slots;  // number + 1, or 0 for an empty slot; a power of two of them
};

}  // namespace graph_data
