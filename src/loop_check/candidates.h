#pragma once
// The candidates of a path in the order the report gives them, numbered from 0: by start, and within a
// start by end. A candidate is path[start..end], end - start >= 2, closed by path[start] once more.

#include <cstddef>
#include <cstdint>

#include "common/verify.h"

namespace loop_check {

struct Candidate {
    std::size_t start = 0;
    std::size_t end = 0;  // start + 2 <= end < path length
    bool operator==(Candidate const&) const = default;
};

// The number of the first candidate from start: each earlier start s has n - 2 - s of them, which sum to
// start (2n - 3 - start) / 2. Of the two factors one is even, as they add up to an odd number.
constexpr std::uint64_t first_candidate(std::size_t path_length, std::size_t start) {
    std::uint64_t const a = start;
    std::uint64_t const b = 2 * std::uint64_t{path_length} - 3 - start;
    return a % 2 == 0 ? a / 2 * b : a * (b / 2);
}

// (n - 1)(n - 2) / 2 for a path of n >= 3 ids; a shorter path has none.
constexpr std::uint64_t candidate_count(std::size_t path_length) {
    return path_length < 3 ? 0 : first_candidate(path_length, path_length - 2);
}

constexpr std::uint64_t candidate_number(std::size_t path_length, Candidate candidate) {
    return first_candidate(path_length, candidate.start) + (candidate.end - candidate.start - 2);
}

// The candidate numbered k < candidate_count(path_length).
constexpr Candidate candidate_at(std::size_t path_length, std::uint64_t k) {
    VERIFY(k < candidate_count(path_length));
    std::size_t low = 0;                 // first_candidate(low) <= k
    std::size_t high = path_length - 3;  // the last start
    while (low < high) {
        std::size_t const middle = low + (high - low + 1) / 2;
        if (first_candidate(path_length, middle) <= k) low = middle;
        else high = middle - 1;
    }
    return {low, low + 2 + static_cast<std::size_t>(k - first_candidate(path_length, low))};
}

}  // namespace loop_check
