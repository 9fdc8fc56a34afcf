#pragma once

#include <filesystem>
#include <string_view>

namespace velmora {

// Replaces the file's content as a whole: a crash leaves either the old or the new bytes,
// never a mix. The file is owner-only. Throws std::system_error on failure.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace velmora
