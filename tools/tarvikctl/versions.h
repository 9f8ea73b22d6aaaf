// The versions `version`, `status` and `metrics` show.
#ifndef TARVIKCTL_VERSIONS_H
#define TARVIKCTL_VERSIONS_H

#include <cstdint>
#include <optional>
#include <string_view>

#ifndef TARVIKCTL_VERSION
#define TARVIKCTL_VERSION "unknown"
#endif

namespace tarvik::tarvikctl {

/// The tool's own version, the project's.
inline constexpr const char* kToolVersion = TARVIKCTL_VERSION;

/// WD_GetDllVersion().
std::uint32_t library_version();

/// The D2XX library's version from the line WD_Open() leaves in the info text,
/// "D2xx Dll Version = 0x00030112 - 03.01.12"; nothing if the text holds no such line.
std::optional<std::uint32_t> d2xx_version_from(std::string_view info_text);

}  // namespace tarvik::tarvikctl

#endif
