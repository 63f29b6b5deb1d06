// The seed corpora of the fuzz targets, written by the build from the recipes in this folder:
// each target's seeds go into a directory of their own, one file a seed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seeds {

using Bytes = std::vector<uint8_t>;

class Corpus {
public:
    Corpus(const std::string& root, const std::string& target);
    void Add(const std::string& name, const Bytes& bytes);
    void Add(const std::string& name, std::string_view bytes);
    size_t Count() const { return count_; }

private:
    std::string directory_;
    size_t count_ = 0;
};

void GifSeeds(Corpus& corpus);
void AnsiSeeds(Corpus& corpus, const std::string& packDirectory);
void CrunchedSeeds(Corpus& corpus);
void DirectorySeeds(Corpus& corpus);
void ScriptSeeds(Corpus& corpus);
void ArchiveSeeds(Corpus& corpus, const std::string& packDirectory);

}  // namespace seeds
