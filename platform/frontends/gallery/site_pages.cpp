/*
 * Turns plain descriptions of a pack and its pieces into whole HTML pages, returned as strings;
 * nothing here opens a file or keeps state between calls. IndexPage and PiecePage append from top
 * to bottom, with Head writing everything before the body and small helpers writing single
 * elements. Names arrive as UTF-8 and need only HtmlEscaped, while SAUCE texts arrive as code page
 * 437 bytes and pass through Cp437AsText first. Escaping happens once, at the point where text
 * enters markup, so callers hand over unescaped text.
 */
#include "platform/frontends/gallery/site_pages.h"

#include <algorithm>

#include "platform/frontends/message_text.h"
#include "platform/machine/cp437.h"

namespace pc::frontends {

namespace {

// Only the site's own files, and nothing inline: no script or style in a page can run.
constexpr char kPolicy[] =
    "default-src 'none'; img-src 'self'; media-src 'self'; style-src 'self'; script-src 'self'; "
    "base-uri 'none'; form-action 'none'";

// Takes the title unescaped and escapes it here. It stops after the head, so the caller must open
// the body and close both body and html.
std::string Head(const std::string& title, bool script) {
    std::string out =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        std::string(kPolicy) +
        "\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" +
        HtmlEscaped(title) + "</title>\n<link rel=\"stylesheet\" href=\"" + kSiteStyleFile + "\">\n";
    // The index page passes false, since it has none of the links the script looks for. With defer
    // the script runs once the page is parsed.
    if (script) out += std::string("<script src=\"") + kSiteScriptFile + "\" defer></script>\n";
    return out + "</head>\n";
}

// The class goes in as it is and must be a plain literal; the file and alt text are escaped here.
// Stating the width and height lets the browser reserve the space before the image arrives.
std::string Image(const SiteImage& image, const std::string& alt, const char* cssClass) {
    return std::string("<img class=\"") + cssClass + "\" src=\"" + UrlEscaped(image.file) + "\" width=\"" +
           std::to_string(image.width) + "\" height=\"" + std::to_string(image.height) + "\" alt=\"" +
           HtmlEscaped(alt) + "\">";
}

// Escapes its text, so markup cannot be nested through it; the tag and class are written verbatim.
std::string Element(const char* tag, const char* cssClass, const std::string& text) {
    return std::string("<") + tag + " class=\"" + cssClass + "\">" + HtmlEscaped(text) + "</" + tag + ">";
}

std::string Row(const char* term, const std::string& text) {
    return std::string("<dt>") + term + "</dt><dd>" + HtmlEscaped(text) + "</dd>\n";
}

// A field that is empty, or a width of 0, gets no row at all, so a record with nothing set yields
// an empty list.
std::string Facts(const PieceFacts& facts) {
    std::string out = "<dl class=\"sauce\">\n";
    if (!facts.title.empty()) out += Row("Title", Cp437AsText(facts.title));
    if (!facts.author.empty()) out += Row("Author", Cp437AsText(facts.author));
    if (!facts.group.empty()) out += Row("Group", Cp437AsText(facts.group));
    if (!facts.date.empty()) out += Row("Date", SauceDateText(facts.date));
    if (facts.width != 0) out += Row("Width", std::to_string(facts.width) + " columns");
    if (facts.iceColours) out += Row("Colours", "iCE: bright backgrounds in place of blinking");
    if (!facts.comments.empty()) {
        // Comments are built by hand because Row would escape the pre tags too. Each line is
        // escaped by itself and ended with a newline, which the pre element keeps as a line break.
        std::string lines;
        for (const std::string& line : facts.comments) lines += HtmlEscaped(Cp437AsText(line)) + "\n";
        out += "<dt>Comments</dt><dd><pre class=\"comments\">" + lines + "</pre></dd>\n";
    }
    return out + "</dl>\n";
}

}  // namespace

// The class names here must match those the page builders write, as the policy in Head rules out
// inline styles. The art keeps its full width however wide it is, while the description shrinks to
// fit the page.
const char kSiteStyle[] =
    "body { margin: 0 auto; max-width: 78em; padding: 1em; background: #101018; color: #d8d8e0;\n"
    "  font-family: sans-serif; }\n"
    "a { color: #7fd0ff; }\n"
    "h1 { font-size: 1.6em; overflow-wrap: anywhere; }\n"
    "img { image-rendering: pixelated; }\n"
    ".description { display: block; margin: 1em 0; max-width: 100%; height: auto; }\n"
    ".tunes { display: flex; flex-wrap: wrap; gap: 1em 2em; }\n"
    ".tune { margin: 0; }\n"
    ".tune audio { display: block; }\n"
    ".tiles { list-style: none; padding: 0; display: grid; gap: 1em;\n"
    "  grid-template-columns: repeat(auto-fill, minmax(256px, 1fr)); }\n"
    ".tile a { display: block; padding: 8px; background: #1c1c28; text-decoration: none;\n"
    "  color: inherit; overflow-wrap: anywhere; }\n"
    ".tile a:hover, .tile a:focus { background: #2a2a3c; }\n"
    ".tile .name { display: block; color: #ffffff; font-family: monospace; margin-top: 4px; }\n"
    ".tile .title, .tile .author { display: block; font-size: 0.9em; }\n"
    ".tile .why { display: block; min-height: 60px; padding: 1em 0; color: #ffb080; }\n"
    "nav { display: flex; flex-wrap: wrap; gap: 1em; align-items: baseline; }\n"
    ".sauce { display: grid; grid-template-columns: max-content 1fr; gap: 0.2em 1em; }\n"
    ".sauce dt { color: #a0a0b0; }\n"
    ".sauce dd { margin: 0; overflow-wrap: anywhere; }\n"
    ".comments { margin: 0; white-space: pre-wrap; }\n"
    ".art { display: block; margin: 1em 0; max-width: none; }\n"
    ".why { color: #ffb080; }\n";

// Right and Left to the next and previous piece, Esc back to the index, by the page's links.
const char kSiteScript[] =
    "\"use strict\";\n"
    "document.addEventListener(\"keydown\", (event) => {\n"
    "  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;\n"
    "  const selector = {ArrowRight: \"a[rel~=next]\", ArrowLeft: \"a[rel~=prev]\", Escape: \"a#index\"}[event.key];\n"
    "  const link = selector && document.querySelector(selector);\n"
    "  if (!link) return;\n"
    "  event.preventDefault();\n"
    "  window.location.href = link.href;\n"
    "});\n";

// One pass over the input, so the ampersands it writes are not escaped again. A second call would
// do that: "<" becomes "&lt;", then "&amp;lt;". UTF-8 sequences pass through untouched, as their
// bytes are all above the ASCII range.
std::string HtmlEscaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// The result holds no character that HTML would need escaped, so it goes straight into quoted
// attributes. A percent sign is encoded as well, so a path must be passed through only once.
std::string UrlEscaped(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : path) {
        // Unsigned, because a negative char shifted right would index kHex below its start. Byte
        // 0xE9 gives 14 and 9, hence "%E9".
        auto b = static_cast<unsigned char>(c);
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '.' || b == '_' || b == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

std::string NameAsText(std::string_view hostName) { return QuotedForMessage(hostName, false); }

// One character comes out for each byte, though it may take several bytes of UTF-8. The result can
// still contain "<" or "&" and must be escaped after this step.
std::string Cp437AsText(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<uint8_t>(c);
        machine::AppendUtf8(out, b == 0 ? U' ' : machine::Cp437ToUnicode(b));
    }
    return out;
}

// "19960215" becomes "1996-02-15". Only the length and the digits are tested, not the calendar, so
// "00000000" becomes "0000-00-00". An empty date fails the length test and comes back empty.
std::string SauceDateText(std::string_view date) {
    bool digits = date.size() == 8;
    for (char c : date) digits = digits && c >= '0' && c <= '9';
    if (!digits) return Cp437AsText(date);
    return std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" + std::string(date.substr(6, 2));
}

std::string IndexPage(const SiteIndex& index) {
    std::string out = Head(index.packName, false);
    // The count is of tiles, so pieces without a thumbnail are included.
    out += "<body>\n<header>\n<h1>" + HtmlEscaped(index.packName) + "</h1>\n<p>" + std::to_string(index.tiles.size()) +
           (index.tiles.size() == 1 ? " piece" : " pieces") + "</p>\n";
    if (index.description)
        out += Image(*index.description, "FILE_ID.DIZ, the description of the pack", "description") + "\n";
    out += "</header>\n";
    if (!index.tunes.empty()) {
        // The heading belongs to this block, so a pack without tunes shows no empty section.
        // Preloading metadata asks the browser for a tune's length without fetching all of its
        // audio.
        out += "<section class=\"tunes\">\n<h2>Music</h2>\n";
        for (const SiteTune& tune : index.tunes)
            out += "<figure class=\"tune\">\n<figcaption>" + HtmlEscaped(tune.name) +
                   "</figcaption>\n<audio controls preload=\"metadata\" src=\"" + UrlEscaped(tune.ogg) +
                   "\"></audio>\n<a href=\"" + UrlEscaped(tune.mod) + "\">the module " + HtmlEscaped(tune.name) +
                   "</a>\n</figure>\n";
        out += "</section>\n";
    }
    out += "<main>\n<ul class=\"tiles\">\n";
    for (const SiteTile& tile : index.tiles) {
        // The whole tile is one link, with its parts as spans inside it. A piece that has no
        // thumbnail shows the reason there and still leads to its page.
        out += "<li class=\"tile\"><a href=\"" + UrlEscaped(tile.page) + "\">";
        if (tile.thumb) out += Image(*tile.thumb, "the top of " + tile.name, "thumb");
        else out += Element("span", "why", tile.whyNoThumb);
        out += Element("span", "name", tile.name);
        if (!tile.title.empty()) out += Element("span", "title", Cp437AsText(tile.title));
        if (!tile.author.empty()) out += Element("span", "author", "by " + Cp437AsText(tile.author));
        out += "</a></li>\n";
    }
    out += "</ul>\n</main>\n</body>\n</html>\n";
    return out;
}

std::string PiecePage(const SitePiece& piece) {
    std::string title = piece.name;
    // The browser title reads name, SAUCE title if there is one, then pack, as in "A.ANS: Dawn -
    // PACK". It stays unescaped until Head.
    if (piece.facts && !piece.facts->title.empty()) title += ": " + Cp437AsText(piece.facts->title);
    std::string out = Head(title + " - " + piece.packName, true);
    // The script finds its targets by this id and by the rel values below; changing one here
    // without the selector in kSiteScript makes that key do nothing.
    out += "<body>\n<nav>\n<a id=\"index\" href=\"" + std::string(kSiteIndexFile) + "\">" +
           HtmlEscaped(piece.packName) + "</a>\n";
    // With no previous or next piece the link is left out, and the script then leaves the key to
    // the browser.
    if (piece.previous)
        out += "<a rel=\"prev\" href=\"" + UrlEscaped(piece.previous->page) + "\">previous: " +
               HtmlEscaped(piece.previous->name) + "</a>\n";
    out += "<span>" + std::to_string(piece.position) + " of " + std::to_string(piece.count) + "</span>\n";
    if (piece.next)
        out += "<a rel=\"next\" href=\"" + UrlEscaped(piece.next->page) + "\">next: " + HtmlEscaped(piece.next->name) +
               "</a>\n";
    out += "</nav>\n<main>\n<h1>" + HtmlEscaped(piece.name) + "</h1>\n";
    if (piece.facts) out += Facts(*piece.facts);
    out += "<p><a href=\"" + UrlEscaped(piece.original) + "\">the original file</a> (" +
           std::to_string(piece.originalBytes) + (piece.originalBytes == 1 ? " byte" : " bytes") + ")</p>\n";
    // Facts and the link to the original stand above this either way, so a piece that could not be
    // drawn still has a useful page.
    if (piece.picture) out += Image(*piece.picture, piece.name, "art") + "\n";
    else out += Element("p", "why", piece.whyNoPicture) + "\n";
    out += "</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace pc::frontends
