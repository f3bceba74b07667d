/*
 * Encodes RGBA pixels to PNG in memory, then writes the bytes to a temporary file that takes the
 * final name only once it is complete. Failures are logged and returned as false.
 */
#include "engine/render/Png.h"

#include <cstdio>
#include <system_error>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include "engine/services/Log.h"

namespace tovrel {

namespace {
// The encoder may deliver its output in several pieces, so each is added at the end of the vector
// passed as context.
void append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

bool savePng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) {
        log::info("Screenshot not saved: the image is empty");
        return false;
    }
    std::vector<uint8_t> encoded;
    if (!stbi_write_png_to_func(&append, &encoded, width, height, 4, rgba, width * 4)) {
        log::info("Screenshot not saved: PNG encoding failed");
        return false;
    }
    std::error_code ec;
    // An error here is not tested, since a missing folder makes the open below fail.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Written beside the target and renamed, so a crash never leaves half a file under the name.
    std::filesystem::path tmp = path;
    // Added after the full name, so shot.png becomes shot.png.part in the same folder.
    tmp += ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        log::info("Screenshot not saved: cannot write " + path.string());
        return false;
    }
    const bool ok = std::fwrite(encoded.data(), 1, encoded.size(), f) == encoded.size();
    // Closing flushes buffered bytes, so a full disk may only show up here.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        std::filesystem::remove(tmp, ec);
        log::info("Screenshot not saved: writing " + path.string() + " failed");
        return false;
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        log::info("Screenshot not saved: cannot write " + path.string());
        return false;
    }
    return true;
}

bool savePng(const std::filesystem::path& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Widened before multiplying, so large sizes do not overflow int; 1920 by 1080 needs 8294400
    // bytes.
    if (rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log::info("Screenshot not saved: fewer pixels than the image size");
        return false;
    }
    return savePng(path, width, height, rgba.data());
}

}  // namespace tovrel
