// The font lookup on systems that have fontconfig; Windows has its own in another file.
#if !defined(_WIN32)

#include <fontconfig/fontconfig.h>

#include <memory>

#include "picture/text/font_lookup.h"
#include "common/c_free.h"

namespace picture {

namespace {

using common::CFree;
using ConfigPtr = std::unique_ptr<FcConfig, CFree<FcConfigDestroy>>;
using PatternPtr = std::unique_ptr<FcPattern, CFree<FcPatternDestroy>>;

constexpr char const* family = "sans-serif";

std::string lookup_failure(FontStyle style, std::string const& why) {
    return std::string{"no face for \""} + family + "\" (" + (style == FontStyle::bold ? "bold" : "normal") +
           "): " + why;
}

// What we ask for: the generic family in the style, filled in by the configuration's rules.
common::Result<PatternPtr> request_pattern(FcConfig* config, FontStyle style) {
    PatternPtr pattern{FcPatternCreate()};
    if (!pattern) return common::Error{"FcPatternCreate failed"};
    int const weight = style == FontStyle::bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    if (!FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<FcChar8 const*>(family)) ||
        !FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight) ||
        !FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN))
        return common::Error{"FcPatternAdd failed"};
    if (!FcConfigSubstitute(config, pattern.get(), FcMatchPattern)) return common::Error{"FcConfigSubstitute failed"};
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

common::Result<FaceFile> match_face(FcConfig* config, FontStyle style) {
    // FcFontMatch may hand back a bare pattern when nothing is installed, so look at the fonts first.
    FcFontSet const* installed = FcConfigGetFonts(config, FcSetSystem);
    if (!installed || installed->nfont == 0)
        return common::Error{lookup_failure(style, "fontconfig lists no font files")};

    common::Result<PatternPtr> request = request_pattern(config, style);
    if (!request.ok()) return common::Error{lookup_failure(style, request.error().message)};

    FcResult result = FcResultNoMatch;
    PatternPtr match{FcFontMatch(config, request.value().get(), &result)};
    if (!match) return common::Error{lookup_failure(style, "FcFontMatch found no match")};

    FcChar8* file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file || !*file)
        return common::Error{lookup_failure(style, "the best match has no font file")};
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    return FaceFile{reinterpret_cast<char const*>(file), index};
}

}  // namespace

SansSerifFaces find_sans_serif_faces() {
    // A configuration of our own rather than the process-wide default, so nothing global is touched;
    // it still honours FONTCONFIG_FILE.
    ConfigPtr config{FcInitLoadConfigAndFonts()};
    if (!config)
        return {common::Error{lookup_failure(FontStyle::normal, "FcInitLoadConfigAndFonts failed")},
                common::Error{lookup_failure(FontStyle::bold, "FcInitLoadConfigAndFonts failed")}};
    return {match_face(config.get(), FontStyle::normal), match_face(config.get(), FontStyle::bold)};
}

}  // namespace picture

#endif
