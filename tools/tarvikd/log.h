// tarvikd's log on stderr: sd-daemon priority prefixes under systemd's journal, timestamps
// elsewhere.
#ifndef TARVIKD_LOG_H
#define TARVIKD_LOG_H

#include <string>

namespace tarvik::tarvikd {

enum class Priority { Error = 3, Warning = 4, Notice = 5, Info = 6, Debug = 7 };

void log(Priority priority, const std::string& message);
inline void log_error(const std::string& message) {
  log(Priority::Error, message);
}
inline void log_warning(const std::string& message) {
  log(Priority::Warning, message);
}
inline void log_notice(const std::string& message) {
  log(Priority::Notice, message);
}
inline void log_info(const std::string& message) {
  log(Priority::Info, message);
}

}  // namespace tarvik::tarvikd

#endif
