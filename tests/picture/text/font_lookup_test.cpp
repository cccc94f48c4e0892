/*
 * Looks up the sans-serif faces twice over: among the machine's installed fonts, then under a
 * fontconfig setup that offers none. For the second, a fixture redirects FONTCONFIG_FILE before
 * the test body runs and puts it back afterwards, since the variable belongs to the whole process.
 * Its tests call the lookup directly and then through drawing and preparing text, expecting the
 * same cause in each error message.
 */
#include "picture/text/font_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "picture/chart/style.h"
#include "picture/loop_list.h"
#include "picture/text/text.h"

namespace {

using picture::FontStyle;

TEST(FindSansSerifFaces, BothStylesResolveToDistinctInstalledFiles) {
    picture::SansSerifFaces const faces = picture::find_sans_serif_faces();
    common::Result<picture::FaceFile> const& normal = faces.normal;
    common::Result<picture::FaceFile> const& bold = faces.bold;
    ASSERT_TRUE(normal.ok()) << normal.error().message;
    ASSERT_TRUE(bold.ok()) << bold.error().message;
    for (picture::FaceFile const* face : {&normal.value(), &bold.value()}) {
        SCOPED_TRACE(face->path);
        EXPECT_TRUE(std::filesystem::is_regular_file(face->path));
        EXPECT_GE(face->index, 0);
    }
    // Only paths are compared, so normal and bold must come from separate files; two faces of one
    // collection would differ in index alone.
    EXPECT_NE(normal.value().path, bold.value().path);
}

// Points fontconfig at a configuration that lists no font directory, for the length of one test.
class NoFontsInstalled : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the variable names it.
        std::ofstream{m_dir / "fonts.conf"} << "<?xml version=\"1.0\"?>\n"
                                               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                               "<fontconfig></fontconfig>\n";
        // Copied into a string because setenv may invalidate the pointer getenv returned; an unset
        // variable leaves m_old empty, which TearDown tells apart from one set to "".
        if (char const* old = std::getenv("FONTCONFIG_FILE")) m_old = old;
        setenv("FONTCONFIG_FILE", (m_dir / "fonts.conf").c_str(), 1);
    }
    void TearDown() override {
        if (m_old) setenv("FONTCONFIG_FILE", m_old->c_str(), 1);
        else unsetenv("FONTCONFIG_FILE");
        // With an error code remove_all reports instead of throwing, so a leftover directory fails
        // no test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    static void expect_names_cause(std::string const& message) {
        EXPECT_NE(message.find("sans-serif"), std::string::npos) << message;
        EXPECT_NE(message.find("no font files"), std::string::npos) << message;
    }

private:
    std::filesystem::path m_dir = std::filesystem::path{::testing::TempDir()} /
                                  ("no_fonts_" + std::string{::testing::UnitTest::GetInstance()->current_test_info()->name()});
    std::optional<std::string> m_old;
};

TEST_F(NoFontsInstalled, LookupFailsInBothStyles) {
    picture::SansSerifFaces const faces = picture::find_sans_serif_faces();
    for (FontStyle style : {FontStyle::normal, FontStyle::bold}) {
        common::Result<picture::FaceFile> const& face = faces.of(style);
        // The streamed value() is evaluated only when the assertion fails, which is when a face
        // exists.
        ASSERT_FALSE(face.ok()) << face.value().path;
        expect_names_cause(face.error().message);
    }
}

TEST_F(NoFontsInstalled, EveryDrawFailsAndLeavesTheCanvas) {
    auto made = picture::Canvas::create(16, 16);
    ASSERT_TRUE(made.ok());
    picture::Canvas& canvas = *made.value();
    picture::Fonts fonts;
    // The second pass reuses the same Fonts, so a repeated failure must still name its cause.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        common::Status const drawn =
            picture::draw_text_at(canvas, fonts, "8", FontStyle::bold, 40, picture::text_colour, {0, 0});
        ASSERT_FALSE(drawn.ok());
        expect_names_cause(drawn.error().message);
    }
    common::Status const list = picture::draw_loop_list_line(canvas, fonts, 0, "List of loops:");
    ASSERT_FALSE(list.ok());
    expect_names_cause(list.error().message);
    common::Status const prepared = picture::prepare_text(fonts, "0123456789", FontStyle::bold, 40);
    ASSERT_FALSE(prepared.ok());
    expect_names_cause(prepared.error().message);
    // The canvas is never filled here, so each pixel must still hold the Rgb{} it started with.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) ASSERT_EQ(canvas.at(column, row), picture::Rgb{});
}

}  // namespace
