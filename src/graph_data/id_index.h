#pragma once
// Distinct ids, numbered 0, 1, 2, ... in the order they were first added, and found again by id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "common/pages.h"
#include "graph_data/graph_data.h"

namespace graph_data {

// The ids from low to high, both included.
struct IdRange {
    Id low = 0;
    Id high = 0;
};

// A table of four-byte numbers: indexed by the id itself when the ids fill most of a known range, as a
// data file's numbered nodes do, so that ids in order are found in order; otherwise an open hash table
// that probes the ids it keeps in order. A million ids take 12 to 16 MB, not the 50 of a node-based map.
class IdIndex {
public:
    explicit IdIndex(std::size_t expected = 0);
    // The same, for ids expected within range; one outside it costs a rebuild as a hash table.
    IdIndex(std::size_t expected, IdRange range);

    std::optional<std::uint32_t> find(Id id) const;
    // The number of id, and whether it was new: then it is size() - 1.
    std::pair<std::uint32_t, bool> add(Id id);

    Id id(std::uint32_t number) const { return m_ids[number]; }
    std::size_t size() const { return m_ids.size(); }

    // The ids by number, for a reader that finds no more ids: the table that finds them is freed, and
    // the index left empty, as a new one is.
    common::PageVector<Id> release_ids() &&;

private:
    bool in_range(Id id) const { return id >= m_low && id - m_low < m_slots.size(); }
    std::size_t hashed_slot(Id id) const;
    void hash_all(std::size_t slots);

    common::PageVector<Id> m_ids;               // by number
    common::PageVector<std::uint32_t> m_slots;  // number + 1, or 0 for an empty slot
    // Slot id - m_low; otherwise a power of two of slots, hashed. Direct with no slots is empty: it finds
    // nothing, and its first add hashes.
    bool m_direct = false;
    Id m_low = 0;
};

}  // namespace graph_data
