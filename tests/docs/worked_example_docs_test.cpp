// The README and the manual page each carry a hand-made copy of the worked example: its Data.txt and
// what a run on it prints. The end-to-end tests hold the program to examples/, so these copies are held
// to examples/ here, and a change to either side that leaves the other behind fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/build_paths.h"
#include "support/worked_example.h"

namespace {

using support::worked_example;
using support::worked_example_output;

std::string read_source_file(std::filesystem::path const& relative) {
    std::ifstream in(support::source_dir() / relative, std::ios::binary);
    if (!in) ADD_FAILURE() << "cannot read " << relative;
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t const end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The lines between each opening line and the closing line that follows it, each ended by a line
// feed, within the part of the text from the line `section` to the next line that starts like it.
std::vector<std::string> blocks_in_section(std::string_view text, std::string_view section,
                                           std::string_view section_start, std::string_view open,
                                           std::string_view close) {
    std::vector<std::string> blocks;
    bool in_section = false;
    std::optional<std::string> block;
    for (std::string_view const line : lines_of(text)) {
        if (block) {
            if (line == close) {
                blocks.push_back(*block);
                block.reset();
            } else {
                block->append(line).push_back('\n');
            }
        } else if (line == section) {
            in_section = true;
        } else if (line.starts_with(section_start)) {
            in_section = false;
        } else if (in_section && line == open) {
            block.emplace();
        }
    }
    return blocks;
}

// A line of a roff example as a reader sees it. Only the escapes such a line has a use for are known;
// any other one gives nullopt, so that an escape this reading gets wrong cannot hide a difference.
std::optional<std::string> roff_text(std::string_view line) {
    if (line.starts_with('.') || line.starts_with('\'')) return std::nullopt;  // a request, not text
    struct Escape { std::string_view roff, text; };
    Escape const escapes[] = {{"\\[bu]", "\xE2\x80\xA2"}, {"\\fB", ""}, {"\\fI", ""}, {"\\fR", ""},
                              {"\\fP", ""},               {"\\-", "-"}, {"\\e", "\\"}, {"\\&", ""}};
    std::string text;
    while (!line.empty()) {
        if (line.front() != '\\') {
            text.push_back(line.front());
            line.remove_prefix(1);
            continue;
        }
        Escape const* known = nullptr;
        for (Escape const& escape : escapes)
            if (line.starts_with(escape.roff)) known = &escape;
        if (!known) return std::nullopt;
        text.append(known->text);
        line.remove_prefix(known->roff.size());
    }
    return text;
}

// An example block of the manual page as text, or the first line that cannot be read as plain text.
std::string roff_block_text(std::string_view block) {
    std::string text;
    for (std::string_view const line : lines_of(block)) {
        std::optional<std::string> const plain = roff_text(line);
        if (!plain) return "cannot read as plain text: " + std::string(line) + "\n";
        text.append(*plain).push_back('\n');
    }
    return text;
}

// A roff line cannot end in a space that survives the page's checks, so the page shows the lines of the
// report without the spaces that end some of them, and says so in its text.
std::string without_trailing_spaces(std::string_view text) {
    std::string result;
    for (std::string_view line : lines_of(text)) {
        while (line.ends_with(' ')) line.remove_suffix(1);
        result.append(line).push_back('\n');
    }
    return result;
}

TEST(WorkedExampleDocs, ReadmeShowsTheDataAndTheOutputExactly) {
    std::vector<std::string> const blocks =
        blocks_in_section(read_source_file("README.md"), "## What it prints", "## ", "```", "```");
    ASSERT_GE(blocks.size(), 2u) << "the README's section \"What it prints\" lacks its two code blocks";
    EXPECT_EQ(blocks[0], worked_example) << "the README's Data.txt differs from examples/Data.txt";
    EXPECT_EQ(blocks[1], worked_example_output) << "the README's output differs from examples/expected-output.txt";
}

TEST(WorkedExampleDocs, ManualPageShowsTheDataAndTheOutput) {
    std::vector<std::string> const blocks =
        blocks_in_section(read_source_file("docs/loopgraph.1"), ".SH EXAMPLES", ".SH ", ".EX", ".EE");
    ASSERT_GE(blocks.size(), 2u) << "the manual page's EXAMPLES section lacks its two examples";
    EXPECT_EQ(roff_block_text(blocks[0]), worked_example) << "the page's Data.txt differs from examples/Data.txt";
    EXPECT_EQ(roff_block_text(blocks[1]), "$ loopgraph\n" + without_trailing_spaces(worked_example_output))
        << "the page's output differs from examples/expected-output.txt";
}

// The reading of the page must not turn a difference into a match: an escape it does not know, or a
// request inside an example, is reported rather than read past.
TEST(WorkedExampleDocs, RoffTextKnowsOnlyItsEscapes) {
    struct Case { std::string_view line; std::optional<std::string> want; };
    Case const cases[] = {
        {"Testing Path: 1 2 3 1", "Testing Path: 1 2 3 1"},
        {" \\[bu] Loop (1, 2, 3, 1) is a cycle", " \xE2\x80\xA2 Loop (1, 2, 3, 1) is a cycle"},
        {"$ \\fBloopgraph\\fP \\fIx\\fR", "$ loopgraph x"},
        {"a \\- b \\e c \\&.d", "a - b \\ c .d"},
        {" \\(bu Loop", std::nullopt},
        {"ends in \\", std::nullopt},
        {"\\*[string]", std::nullopt},
        {".EE", std::nullopt},
        {"'br", std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(roff_text(c.line), c.want);
    }
}

}  // namespace
