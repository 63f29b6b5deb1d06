// A tune of the pack for a web page: the module played once through by libxmp and encoded as
// Ogg Vorbis by libvorbis.
#pragma once
#include <string>
#include <string_view>

namespace pc::frontends {

// Writes the module's bytes, played to the end of its song (at most kLongestTuneSeconds), as
// an Ogg Vorbis stream to the open descriptor. False with the reason when the module cannot
// be loaded or the file written.
bool WriteTuneOgg(std::string_view module, int fd, std::string& error);

constexpr int kLongestTuneSeconds = 20 * 60;

}  // namespace pc::frontends
