// The pages of a pack's gallery as text: the index of every piece with the pack's tunes, a page
// for each piece, the style sheet and the script. Every name and every SAUCE text goes in
// escaped; the site's own file names are made by the gallery, plain ASCII.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/piece.h"

namespace pc::frontends {

inline constexpr char kSiteStyleFile[] = "site.css";
inline constexpr char kSiteScriptFile[] = "site.js";
inline constexpr char kSiteIndexFile[] = "index.html";

// The style sheet and the script every page loads from the site itself.
extern const char kSiteStyle[];
extern const char kSiteScript[];

struct SiteImage {
    std::string file;  // the site's own name, relative to its top
    int width = 0, height = 0;
};

struct SiteTile {
    std::string page;                 // the piece's page
    std::optional<SiteImage> thumb;   // none: whyNoThumb says why
    std::string whyNoThumb;
    std::string name;                 // the real name as text (UTF-8)
    std::string title, author;        // SAUCE, code page 437
};

struct SiteTune {
    std::string ogg, mod;  // the site's files
    std::string name;      // "ZENTO1.MOD"
};

struct SiteIndex {
    std::string packName;                 // as text (UTF-8)
    std::optional<SiteImage> description; // FILE_ID.DIZ drawn
    std::vector<SiteTune> tunes;
    std::vector<SiteTile> tiles;
};

struct SiteLink {
    std::string page, name;  // name as text (UTF-8)
};

struct SitePiece {
    std::string packName, name;          // as text (UTF-8)
    std::optional<SiteImage> picture;    // none: whyNoPicture says why
    std::string whyNoPicture;
    std::string original;                // the copy of the file in the site
    uint64_t originalBytes = 0;
    std::optional<PieceFacts> facts;
    std::optional<SiteLink> previous, next;
    size_t position = 0, count = 0;      // 1-based
};

std::string IndexPage(const SiteIndex& index);
std::string PiecePage(const SitePiece& piece);

// Text escaped for HTML, in element content and in quoted attributes alike.
std::string HtmlEscaped(std::string_view text);
// A relative URL of the site's own file: every byte but letters, digits, "-", ".", "_" and "/"
// percent-encoded (the gallery's names need none; a name that did would still stay a path).
std::string UrlEscaped(std::string_view path);
// A host name (any bytes) as text: control bytes (C1 ones too) and bytes that are not UTF-8
// as \xNN; the rest, a backslash too, as it is.
std::string NameAsText(std::string_view hostName);
// Code page 437 bytes as UTF-8, NULs as blanks.
std::string Cp437AsText(std::string_view bytes);
// A SAUCE date CCYYMMDD as YYYY-MM-DD; anything else as it stands.
std::string SauceDateText(std::string_view date);

}  // namespace pc::frontends
