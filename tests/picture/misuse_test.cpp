// Hand-overs that would compile into silent memory faults, refused by the types instead: each is held
// here as a fact the compiler checks, beside one that must still compile, so that a change which loosens
// a type fails the build rather than a run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "graph_data/graph_data.h"
#include "loop_check/path_facts.h"
#include "picture/chart/cover.h"
#include "picture/chart/cover_mask.h"
#include "picture/chart/items.h"
#include "picture/rows.h"
#include "picture/text/glyph_cache.h"

namespace {

template <class Item>
constexpr bool has_node = requires(Item const& item) { item.node; };
template <class Item>
constexpr bool has_path_index = requires(Item const& item) { item.path_index; };

// The items take the table and the positions over, and keep a reference to the loops.
static_assert(std::is_constructible_v<picture::ChartItems, graph_data::NodeTable&&, picture::PositionMap&&,
                                      graph_data::Path const&, graph_data::LoopList const&>);
// A table its owner keeps would be copied whole, unseen: a million records held twice.
static_assert(!std::is_constructible_v<picture::ChartItems, graph_data::NodeTable const&, picture::PositionMap const&,
                                       graph_data::Path const&, graph_data::LoopList const&>);
// std::move(table) with the positions left as they are would copy both rather than fail.
static_assert(!std::is_constructible_v<picture::ChartItems, graph_data::NodeTable&&, picture::PositionMap&,
                                       graph_data::Path const&, graph_data::LoopList const&>);
// A temporary loop list, const or not, would be gone before the first item is drawn.
static_assert(!std::is_constructible_v<picture::ChartItems, graph_data::NodeTable&&, picture::PositionMap&&,
                                       graph_data::Path const&, graph_data::LoopList&&>);
static_assert(!std::is_constructible_v<picture::ChartItems, graph_data::NodeTable&&, picture::PositionMap&&,
                                       graph_data::Path const&, graph_data::LoopList const&&>);

// The rows keep a reference to the loop list's text, drawn line by line long after they are made.
static_assert(std::is_constructible_v<picture::PictureRows, picture::Canvas const&, picture::Canvas&,
                                      picture::TextLines const&, picture::Fonts&, std::uint32_t>);
static_assert(!std::is_constructible_v<picture::PictureRows, picture::Canvas const&, picture::Canvas&,
                                       picture::TextLines&&, picture::Fonts&, std::uint32_t>);
static_assert(!std::is_constructible_v<picture::PictureRows, picture::Canvas const&, picture::Canvas&,
                                       picture::TextLines const&&, picture::Fonts&, std::uint32_t>);

// The loop checks' facts keep a reference to the path, read again for every candidate: a temporary path,
// const or not, would be gone before the first check.
static_assert(std::is_constructible_v<loop_check::PathFacts, graph_data::NodeTable const&, graph_data::Path const&>);
static_assert(!std::is_constructible_v<loop_check::PathFacts, graph_data::NodeTable const&, graph_data::Path&&>);
static_assert(!std::is_constructible_v<loop_check::PathFacts, graph_data::NodeTable const&, graph_data::Path const&&>);

// An item carries only what its kind has: a node number 0 on a line, or an index of the path on a mark,
// would be a real node's or a real segment's.
static_assert(has_node<picture::Label>);
static_assert(!has_node<picture::ChartItem> && !has_node<picture::Link> && !has_node<picture::Segment>);
static_assert(!has_path_index<picture::ChartItem> && !has_path_index<picture::Disc>);
// The segment that closes a loop has no index of the path, and says so rather than borrow a value.
static_assert(std::is_same_v<decltype(picture::Segment::path_index), std::optional<std::size_t>>);

// The raster of last covers goes about with its size, which the mask checks against its box: a bare
// pointer would be read past its end on a larger chart.
static_assert(std::is_same_v<decltype(std::declval<picture::PlanMemory&>().last_covers(0)), std::span<std::uint16_t>>);
static_assert(!std::is_constructible_v<picture::CoverMask, picture::PixelBox const&, std::uint16_t*>);

// A kept glyph is read-only: the runs a plan keeps point into its weights, which must neither move nor change.
static_assert(std::is_same_v<decltype(picture::glyphs::cached_glyph(std::declval<picture::Face&>(), 0u, 0.0)),
                             common::Result<picture::Coverage const*>>);

}  // namespace
