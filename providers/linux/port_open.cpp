#include "port_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "discovery.h"
#include "interrupted.h"
#include "latency_timer.h"
#include "termios2_line.h"

namespace tarvik::provider {

namespace {

// D2XX strings are at most 64 characters; a longer key has lost its terminator.
constexpr size_t kLongestKey = 256;

std::string environment(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

class Explainer {
 public:
  explicit Explainer(bool enabled) : enabled_(enabled) {}
  FT_STATUS fail(FT_STATUS status, const std::string& why) const {
    if (enabled_) std::fprintf(stderr, "libftd2xx: open failed with status %u: %s\n", status, why.c_str());
    return status;
  }

 private:
  bool enabled_;
};

FT_STATUS open_path(const OpenSettings& settings, const std::string& path, Port& port, const Explainer& explain) {
  const int fd =
      again_while_interrupted([&] { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) {
    const int error = errno;
    const bool absent = error == ENOENT || error == ENODEV || error == ENXIO;
    return explain.fail(absent ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED, path + ": " + std::strerror(error));
  }
  // flock keeps out every other process that plays by the same rule, root included; TIOCEXCL also
  // those that do not, unless they are privileged.
  if (again_while_interrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) < 0) {
    const int error = errno;
    close(fd);
    return explain.fail(FT_DEVICE_NOT_OPENED, path + " is in use: " + std::strerror(error));
  }
  // TIOCEXCL and TIOCNXCL take no argument; passing a null one keeps the third register defined.
  ioctl(fd, TIOCEXCL, nullptr);
  port = Port{};
  port.fd = fd;
  port.sysfs_root = settings.sysfs_root;
  if (const LineApplied applied = apply_line_settings(fd, port.line); applied.error != 0) {
    close_port(port);
    return explain.fail(FT_DEVICE_NOT_OPENED, path + " is not a serial port: " + std::strerror(applied.error));
  }
  request_low_latency(fd, settings.sysfs_root);
  return FT_OK;
}

FT_STATUS search_and_open(const OpenSettings& settings, MatchBy by, std::string_view key, Port& port,
                          const Explainer& explain) {
  const std::vector<UsbSerialPort> found = find_ports(settings.sysfs_root, by, key);
  const std::string what =
      std::string(by == MatchBy::Description ? "description \"" : "serial number \"") + std::string(key) + "\"";
  if (found.empty()) return explain.fail(FT_DEVICE_NOT_FOUND, "no serial port has the " + what);
  if (found.size() > 1) {
    // Two boards by one name: taking either could serve the wrong one, so refuse and let the user
    // say. Said whether debugging or not: without the list the user cannot name one, and no status
    // value carries it.
    std::fprintf(stderr, "libftd2xx: %zu ports fit the %s: %s; name one in TARVIK_D2XX_PORT\n", found.size(),
                 what.c_str(), list_for_user(found, settings.dev_root).c_str());
    return FT_INVALID_PARAMETER;
  }
  return open_path(settings, settings.dev_root + "/" + found.front().tty_name, port, explain);
}

FT_STATUS choose_and_open(const OpenSettings& settings, uint32_t flags, const void* key, Port& port,
                          const Explainer& explain) {
  if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION && flags != FT_OPEN_BY_LOCATION) {
    return explain.fail(FT_INVALID_PARAMETER, "unknown open flags " + std::to_string(flags));
  }
  if (!settings.port_override.empty()) return open_path(settings, settings.port_override, port, explain);
  if (flags == FT_OPEN_BY_LOCATION) {
    return explain.fail(FT_NOT_SUPPORTED, "opening by location is not supported; use TARVIK_D2XX_PORT");
  }
  const char* text = static_cast<const char*>(key);
  const size_t length = strnlen(text, kLongestKey);
  if (length == kLongestKey) return explain.fail(FT_INVALID_PARAMETER, "the name to open by is not terminated");
  const MatchBy by = flags == FT_OPEN_BY_DESCRIPTION ? MatchBy::Description : MatchBy::SerialNumber;
  return search_and_open(settings, by, std::string_view(text, length), port, explain);
}

}  // namespace

OpenSettings open_settings_from_environment() {
  OpenSettings settings;
  settings.port_override = environment("TARVIK_D2XX_PORT", "");
  settings.sysfs_root = environment("TARVIK_D2XX_SYSFS_ROOT", settings.sysfs_root);
  settings.dev_root = environment("TARVIK_D2XX_DEV_ROOT", settings.dev_root);
  const std::string debug = environment("TARVIK_D2XX_DEBUG", "0");
  settings.explain = debug != "0";
  return settings;
}

Opened open_port(const OpenSettings& settings, uint32_t flags, const void* key) {
  Opened opened;
  opened.status = choose_and_open(settings, flags, key, opened.port, Explainer(settings.explain));
  return opened;
}

void close_port(Port& port) {
  if (port.fd < 0) return;
  ioctl(port.fd, TIOCNXCL, nullptr);
  close(port.fd);  // never retried: after EINTR the descriptor is already gone on Linux
  port.fd = -1;
}

}  // namespace tarvik::provider
