#pragma once
// A set of painter times, a bit each: a million items take 125 KB. It also counts how many of its
// members come before a time, so that a table kept for its members in time order is indexed by time.

#include <bit>
#include <cstdint>
#include <vector>

namespace picture {

class TimeSet {
public:
    // For the times [0, times).
    explicit TimeSet(std::uint64_t times = 0) : m_words((times + 63) / 64, 0), m_before(m_words.size(), 0) {}

    // Members go in while the set is made, and count() runs once the last one is in.
    void insert(std::uint64_t time) { m_words[time / 64] |= bit(time); }
    void count() {
        std::uint64_t before = 0;
        for (std::size_t word = 0; word < m_words.size(); ++word) {
            m_before[word] = before;
            before += static_cast<std::uint64_t>(std::popcount(m_words[word]));
        }
    }

    bool contains(std::uint64_t time) const { return (m_words[time / 64] & bit(time)) != 0; }
    // How many members come before time.
    std::uint64_t rank(std::uint64_t time) const {
        return m_before[time / 64] + static_cast<std::uint64_t>(std::popcount(m_words[time / 64] & (bit(time) - 1)));
    }

private:
    static std::uint64_t bit(std::uint64_t time) { return std::uint64_t{1} << (time % 64); }

    std::vector<std::uint64_t> m_words;
    std::vector<std::uint64_t> m_before;  // by word: the members in the words before it
};

}  // namespace picture
