// Folders at the operating system.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Whether the folder's entries can be listed and opened: a folder scan skips
// one that can't without a word, so the caller asks first and can say why.
// On false, `error` holds the reason.
bool canEnterFolder(const std::filesystem::path& folder, std::error_code& error);

} // namespace platform
