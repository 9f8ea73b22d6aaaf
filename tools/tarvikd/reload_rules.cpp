/*
 * Compares two configurations row by row in one constant table, and finds where a key was set.
 * reload_effects() collects the effect of each row that applies, in table order, and leaves
 * carrying them out to its caller. setting_origin() stands apart from the table: it supplies the
 * place that a message about a setting can point to.
 */
#include "reload_rules.h"

#include <array>
#include <filesystem>

namespace tarvik::tarvikd {
namespace {

// The two port rows exclude each other, since one needs a new port and the other an empty one.
// Going from no port to a named one is NewPort; from a named one to none is Discovery.
constexpr std::array kRules{
    ReloadRule{"port",
               [](const Config& old, const Config& fresh) { return !fresh.port.empty() && fresh.port != old.port; },
               ReloadEffect::NewPort},
    ReloadRule{"port", [](const Config& old, const Config& fresh) { return fresh.port.empty() && !old.port.empty(); },
               ReloadEffect::Discovery},
    ReloadRule{"watchdog-timeout, rearm-time, pc-reset",
               [](const Config& old, const Config& fresh) {
                 // Three keys share this row, so changing all of them still yields a single Rearm.
                 return fresh.watchdog_timeout_s != old.watchdog_timeout_s || fresh.rearm_time_s != old.rearm_time_s ||
                        fresh.pc_reset != old.pc_reset;
               },
               ReloadEffect::Rearm},
    ReloadRule{"interval", [](const Config& old, const Config& fresh) { return fresh.interval != old.interval; },
               ReloadEffect::NewSchedule},
    ReloadRule{"socket", [](const Config& old, const Config& fresh) { return fresh.socket != old.socket; },
               ReloadEffect::NewSocket},
    ReloadRule{"realtime", [](const Config& old, const Config& fresh) { return fresh.realtime != old.realtime; },
               ReloadEffect::Realtime},
};

}  // namespace

std::span<const ReloadRule> reload_rules() {
  // The span views a constant with static storage, so it stays valid for the whole run.
  return kRules;
}

std::vector<ReloadEffect> reload_effects(const Config& old, const Config& fresh) {
  std::vector<ReloadEffect> effects;
  for (const ReloadRule& rule : kRules) {
    if (rule.applies(old, fresh)) effects.push_back(rule.effect);
  }
  return effects;
}

std::string setting_origin(const ConfigSource& source, const std::string& key) {
  // Searched from the back, so for an option given twice the later one is named.
  for (auto it = source.command_line.rbegin(); it != source.command_line.rend(); ++it) {
    if (it->key == key) return it->origin;
  }
  std::error_code ignored;
  // A file named on the command line is read without asking whether it exists; the default path is
  // read only if it does. The error code keeps exists() from throwing.
  if (source.path_named || (source.read_default_file && std::filesystem::exists(source.path, ignored))) {
    try {
      for (const Setting& setting : read_config_file(source.path)) {
        if (setting.key == key) return setting.origin;
      }
    } catch (const ConfigError&) {
      // The file was read a moment ago; if it is gone now, the key has no line to name.
    }
  }
  return "default " + key;
}

}  // namespace tarvik::tarvikd
