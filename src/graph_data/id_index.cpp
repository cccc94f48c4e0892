#include "graph_data/id_index.h"

#include <bit>
#include <new>

namespace graph_data {

namespace {

// splitmix64's finaliser: ids that differ in any bit land far apart, so that runs of ids (1, 2, 3, ...)
// spread over the table as well as random ones.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// At most half full, so that a probe rarely takes more than two steps.
std::size_t slots_for(std::size_t ids) { return std::bit_ceil(std::max<std::size_t>(16, ids * 2)); }

}  // namespace

IdIndex::IdIndex(std::size_t expected) : m_slots(slots_for(expected), 0) { m_ids.reserve(expected); }

std::size_t IdIndex::slot_of(Id id) const {
    std::size_t const mask = m_slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(mix(id)) & mask;
    while (m_slots[slot] != 0 && m_ids[m_slots[slot] - 1] != id) slot = (slot + 1) & mask;
    return slot;
}

std::optional<std::uint32_t> IdIndex::find(Id id) const {
    std::uint32_t const entry = m_slots[slot_of(id)];
    if (entry == 0) return std::nullopt;
    return entry - 1;
}

std::pair<std::uint32_t, bool> IdIndex::add(Id id) {
    std::size_t slot = slot_of(id);
    if (m_slots[slot] != 0) return {m_slots[slot] - 1, false};
    if (m_ids.size() >= UINT32_MAX - 1) throw std::bad_alloc();  // far more ids than memory holds
    m_ids.push_back(id);
    if (m_ids.size() * 2 > m_slots.size()) {
        grow();
    } else {
        m_slots[slot] = static_cast<std::uint32_t>(m_ids.size());
    }
    return {static_cast<std::uint32_t>(m_ids.size() - 1), true};
}

void IdIndex::grow() {
    m_slots.assign(m_slots.size() * 2, 0);
    std::size_t const mask = m_slots.size() - 1;
    for (std::size_t number = 0; number < m_ids.size(); ++number) {
        std::size_t slot = static_cast<std::size_t>(mix(m_ids[number])) & mask;
        while (m_slots[slot] != 0) slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<std::uint32_t>(number + 1);
    }
}

}  // namespace graph_data
