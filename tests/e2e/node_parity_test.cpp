// The WebAssembly build under Node.js must behave like the Linux build: the same report byte for byte,
// the same diagnostics and exit status, and a graph.png of the same pixels. The compressed bytes may
// differ: the WebAssembly deflates with ISA-L's portable C code, the Linux build with its assembly. Both
// draw with DejaVu Sans, the Linux side pinned to it by a fontconfig file of its own. scripts/web-test.sh
// builds the Node program and names its wrapper in LOOPGRAPH_PROGRAM; otherwise these tests skip.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "picture/chart/style.h"
#include "support/data_files.h"
#include "support/png_read.h"
#include "support/run_app.h"
#include "support/temp_dir.h"
#include "support/worked_example.h"

namespace {

namespace fs = std::filesystem;
using support::RunOptions;
using support::RunResult;
using support::TempDir;

constexpr char dejavu_dir[] = "/usr/share/fonts/truetype/dejavu";

bool node_build_named() {
    return support::program_path() != support::app_path();
}

// The same picture, or the first pixel where the two part.
testing::AssertionResult same_picture(fs::path const& node_png, fs::path const& linux_png) {
    support::DecodedPng const a = support::read_png_file(node_png);
    support::DecodedPng const b = support::read_png_file(linux_png);
    if (!a.ok() || !b.ok()) return testing::AssertionFailure() << "a picture does not decode";
    if (a.width != b.width || a.height != b.height)
        return testing::AssertionFailure() << "sizes " << a.width << " x " << a.height << " and " << b.width << " x "
                                           << b.height;
    for (std::uint32_t row = 0; row < a.height; ++row)
        for (std::uint32_t column = 0; column < a.width; ++column)
            if (a.at(column, row) != b.at(column, row))
                return testing::AssertionFailure() << "first difference at (" << column << ", " << row << ")";
    return testing::AssertionSuccess();
}

class NodeBuild : public testing::Test {
protected:
    void SetUp() override {
        if (!node_build_named()) GTEST_SKIP() << "LOOPGRAPH_PROGRAM does not name the Node build";
        std::ofstream(m_work / "fonts.conf")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
               "  <dir>" << dejavu_dir << "</dir>\n  <cachedir>" << (m_work / "fontcache").string() << "</cachedir>\n"
               "  <alias binding=\"same\"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>\n"
               "</fontconfig>\n";
    }

    // Runs both builds on the data (or on no Data.txt at all) in fresh folders and compares what they leave.
    void expect_same(std::string_view name, std::optional<std::string> const& data) {
        SCOPED_TRACE(std::string(name));
        TempDir node_dir, linux_dir;
        if (data) {
            node_dir.write("Data.txt", *data);
            linux_dir.write("Data.txt", *data);
        }
        RunResult const on_node = support::run_app(node_dir.path());
        RunOptions linux_options{.environment = {"FONTCONFIG_FILE=" + (m_work / "fonts.conf").string()}};
        linux_options.shell_command = "exec '" + support::app_path().string() + "'";
        RunResult const on_linux = support::run_app(linux_dir.path(), linux_options);
        EXPECT_EQ(on_node.exit_status, on_linux.exit_status);
        EXPECT_TRUE(on_node.out == on_linux.out) << "the reports differ (sizes " << on_node.out.size() << " and "
                                                 << on_linux.out.size() << ")";
        EXPECT_EQ(on_node.err, on_linux.err);
        bool const drawn = fs::exists(linux_dir / "graph.png");
        ASSERT_EQ(fs::exists(node_dir / "graph.png"), drawn);
        if (drawn) {
            EXPECT_TRUE(same_picture(node_dir / "graph.png", linux_dir / "graph.png"));
        }
    }

    TempDir m_work;
};

TEST_F(NodeBuild, MatchesTheLinuxBuildOnEachDataFile) {
    for (support::DataFile const& file : support::parity_data_files()) expect_same(file.name, file.data);
}

// Where the shipped faces are missing, the run stops as the native one does without a font: the chart's
// links and first disc are drawn, then "Failed to draw graph" and 101.
TEST_F(NodeBuild, WithoutItsFacesStopsLikeTheLinuxBuildWithoutAFont) {
    // The wrapper that LOOPGRAPH_PROGRAM names is "exec node SCRIPT ...": the script, away from its faces.
    std::ifstream wrapper(support::program_path());
    std::string const text{std::istreambuf_iterator<char>(wrapper), {}};
    constexpr std::string_view start = "exec node ";
    std::size_t const at = text.find(start);
    ASSERT_NE(at, std::string::npos) << text;
    std::size_t const from = at + start.size();
    fs::path const original = text.substr(from, text.find(' ', from) - from);

    TempDir lonely, dir;
    fs::copy_file(original, lonely / "loopgraph.js");  // no fonts/ beside it
    dir.write("Data.txt", support::worked_example);
    RunResult const result = support::run_app(dir.path(), {.shell_command = "exec node '" + (lonely / "loopgraph.js").string() + "'"});
    EXPECT_EQ(result.exit_status, 101);
    std::string_view const output = support::worked_example_output;
    EXPECT_EQ(result.out, output.substr(0, output.size() - std::string_view(support::closing_lines).size()));
    EXPECT_EQ(result.err.rfind("Failed to draw graph: no face for \"sans-serif\" (", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(".ttf is missing\n"), std::string::npos) << result.err;
    support::DecodedPng const png = support::read_png_file(dir / "graph.png");
    ASSERT_TRUE(png.ok());
    for (std::size_t i = 0; i + 2 < png.rgb.size(); i += 3) {
        picture::Rgb const pixel{png.rgb[i], png.rgb[i + 1], png.rgb[i + 2]};
        ASSERT_TRUE(pixel == picture::background_colour || pixel == picture::mark_colour) << "text or a loop at byte " << i;
    }
}

}  // namespace
