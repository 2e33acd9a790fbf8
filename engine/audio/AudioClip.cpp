/*
 * Makes clips loadable from .wav and .ogg files and does the quick half of loading one. LoadFile
 * names the clip after its file, checks the header and queues the clip with the audio system. No
 * samples are read here: Chunk, written once per platform, decodes them later from the stored file
 * name.
 */
#include "engine/audio/AudioClip.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Reflection.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

namespace engine {

TIPTOE_ASSET(AudioClip);

namespace {
[[maybe_unused]] const bool registered = [] {
    Resources::RegisterLoader(typeid(AudioClip), {".wav", ".ogg"},
                              [](const std::string& file) -> std::shared_ptr<Asset> {
                                  return AudioClip::LoadFile(file);
                              });
    return true;
}();
}  // namespace

namespace {
// "RIFF" size "WAVE", or an Ogg page: the start of every sound file the mixer reads for us.
bool LooksLikeSound(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char head[12] = {};
    // A file shorter than 12 bytes fails here, so it is refused even if it begins like a sound.
    if (!in.read(head, sizeof head)) return false;
    const std::string_view h(head, sizeof head);
    return (h.substr(0, 4) == "RIFF" && h.substr(8, 4) == "WAVE") || h.substr(0, 4) == "OggS";
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& file) {
    auto clip = std::make_shared<AudioClip>();
    clip->file_ = file;
    clip->SetName(std::filesystem::path(file).stem().string());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw AssetError(file + ": cannot be read");
    if (!LooksLikeSound(file))
        throw AssetError(file + ": sound data: neither a WAV nor an OGG stream");
    // Without a runtime nothing is queued, and decoding waits for the first Chunk call.
    if (Runtime* rt = Runtime::Current()) rt->Get<AudioSystem>().DecodeLater(clip);
    return clip;
}

}  // namespace engine
