#include "graph_data/id_index.h"

#include <algorithm>
#include <bit>
#include <new>

namespace graph_data {

namespace {

// splitmix64's finaliser: ids that differ in any bit land far apart, so that runs of ids and ids that
// differ only in high bits spread over the table as well as random ones.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9u;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

// At most half full, so that a probe rarely takes more than two steps.
std::size_t hashed_slots_for(std::size_t ids) { return std::bit_ceil(std::max<std::size_t>(16, ids * 2)); }

}  // namespace

IdIndex::IdIndex(std::size_t expected) {
    m_ids.reserve(expected);
    common::assign_filled(m_slots, hashed_slots_for(expected), std::uint32_t{0});
}

IdIndex::IdIndex(std::size_t expected, IdRange range) {
    m_ids.reserve(expected);
    // Indexed directly when that takes no more room than hashing would: a range at most twice as wide as
    // the ids expected in it.
    Id const width = range.high - range.low;
    if (range.low <= range.high && width < 2 * std::max<std::size_t>(expected, 16)) {
        m_direct = true;
        m_low = range.low;
        common::assign_filled(m_slots, width + 1, std::uint32_t{0});
    } else {
        common::assign_filled(m_slots, hashed_slots_for(expected), std::uint32_t{0});
    }
}

std::size_t IdIndex::hashed_slot(Id id) const {
    std::size_t const mask = m_slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>(mix(id)) & mask;
    while (m_slots[slot] != 0 && m_ids[m_slots[slot] - 1] != id) slot = (slot + 1) & mask;
    return slot;
}

std::optional<std::uint32_t> IdIndex::find(Id id) const {
    std::uint32_t entry = 0;
    if (!m_direct) entry = m_slots[hashed_slot(id)];
    else if (in_range(id)) entry = m_slots[id - m_low];
    if (entry == 0) return std::nullopt;
    return entry - 1;
}

std::pair<std::uint32_t, bool> IdIndex::add(Id id) {
    if (m_direct && !in_range(id)) hash_all(hashed_slots_for(m_ids.size() + 1));
    std::size_t const slot = m_direct ? id - m_low : hashed_slot(id);
    if (m_slots[slot] != 0) return {m_slots[slot] - 1, false};
    if (m_ids.size() >= UINT32_MAX - 1) throw std::bad_alloc();  // far more ids than memory holds
    common::append(m_ids, id);
    if (!m_direct && m_ids.size() * 2 > m_slots.size()) hash_all(m_slots.size() * 2);
    else m_slots[slot] = static_cast<std::uint32_t>(m_ids.size());
    return {static_cast<std::uint32_t>(m_ids.size() - 1), true};
}

common::PageVector<Id> IdIndex::release_ids() && {
    common::PageVector<Id> ids = std::move(m_ids);
    m_ids = {};
    common::PageVector<std::uint32_t>().swap(m_slots);
    m_direct = true;
    m_low = 0;
    return ids;
}

// Every id kept, hashed into a table of that many slots.
void IdIndex::hash_all(std::size_t slots) {
    m_direct = false;
    common::assign_filled(m_slots, slots, std::uint32_t{0});
    std::size_t const mask = m_slots.size() - 1;
    for (std::size_t number = 0; number < m_ids.size(); ++number) {
        std::size_t slot = static_cast<std::size_t>(mix(m_ids[number])) & mask;
        while (m_slots[slot] != 0) slot = (slot + 1) & mask;
        m_slots[slot] = static_cast<std::uint32_t>(number + 1);
    }
}

}  // namespace graph_data
