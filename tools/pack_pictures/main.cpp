// pack_pictures DIR: draws the pack's GIF pictures into DIR.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/gif_writer/gif_writer.h"
#include "tools/pack_pictures/quantiser.h"
#include "tools/pack_pictures/scenes.h"

namespace {

using namespace packpictures;

struct Plan {
    const char* name;
    Picture (*draw)();
    bool interlaced;  // drawn in four passes, so that the whole picture shows early and sharpens
};

const Plan kPlans[] = {
    {"DUNES.GIF", DrawDunes, false},
    {"AURORA.GIF", DrawAurora, true},
    {"NEBULA.GIF", DrawNebula, false},
};

bool Write(const std::filesystem::path& dir, const Plan& plan) {
    Picture picture = plan.draw();
    IndexedPicture indexed = Quantise(picture);
    gif_writer::Gif gif;
    gif.width = static_cast<uint16_t>(picture.width);
    gif.height = static_cast<uint16_t>(picture.height);
    gif.globalTable = indexed.palette;
    gif_writer::Image image;
    image.width = gif.width;
    image.height = gif.height;
    image.interlaced = plan.interlaced;
    image.pixels = std::move(indexed.indices);
    gif.blocks.push_back(std::move(image));
    gif_writer::Bytes bytes = gif_writer::Encode(gif);

    // Several build trees may write the same file at once: each writes its own copy and
    // renames it into place.
    std::filesystem::path target = dir / plan.name;
    std::string part = target.string() + "." + std::to_string(getpid()) + ".part";
    if (!gif_writer::WriteFile(part, bytes)) {
        std::fprintf(stderr, "%s: cannot be written\n", part.c_str());
        std::remove(part.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", target.c_str(), ec.message().c_str());
        std::remove(part.c_str());
        return false;
    }
    std::printf("%s: %dx%d%s, %zu bytes\n", target.c_str(), picture.width, picture.height,
                plan.interlaced ? " interlaced" : "", bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_pictures DIR\n");
        return 2;
    }
    for (const Plan& plan : kPlans) {
        if (!Write(argv[1], plan)) return 1;
    }
    return 0;
}
