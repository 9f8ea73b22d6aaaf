// replace_file.cpp for Windows: the file is replaced with MoveFileExW, which, unlike rename in
// the C runtime, replaces an existing file; MOVEFILE_WRITE_THROUGH returns once the move is on
// disk, which stands for the folder's flush.
#include <windows.h>

#include <filesystem>
#include <random>

#include "replace_file.h"

namespace tarvik {
namespace {

std::string failure(const std::string& what, const std::string& reason) {
  return what + ": " + reason;
}

// The system's text for GetLastError(), without the line feed it ends in.
std::string system_reason(DWORD error) {
  char* text = nullptr;
  const DWORD length =
      ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(error);
  ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

// Returns 0, or the system's error code of the failed write.
DWORD write_all(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const DWORD chunk = text.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(text.size());
    DWORD written = 0;
    if (!::WriteFile(file, text.data(), chunk, &written, nullptr)) return ::GetLastError();
    text.remove_prefix(written);
  }
  return 0;
}

// A name the node exporter's collector skips (it reads *.prom only), random so that two
// writers do not meet; CREATE_NEW makes it exclusive, so nothing planted under it is reused.
std::filesystem::path temporary_name(const std::filesystem::path& folder, const std::filesystem::path& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) suffix += static_cast<wchar_t>(kLetters[generator() % (sizeof kLetters - 1)]);
  return folder / (L"." + target.filename().wstring() + L"." + suffix);
}

}  // namespace

std::string replace_file(const std::string& path, std::string_view text) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  constexpr int kNameAttempts = 16;
  std::filesystem::path temporary;
  HANDLE file = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE && error == ERROR_FILE_EXISTS;
       ++attempt) {
    temporary = temporary_name(folder, target);
    file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = ::GetLastError();
  }
  if (file == INVALID_HANDLE_VALUE) {
    return failure("cannot create a temporary file in " + folder.string(), system_reason(error));
  }
  error = write_all(file, text);
  if (error == 0 && !::FlushFileBuffers(file)) error = ::GetLastError();
  if (!::CloseHandle(file) && error == 0) error = ::GetLastError();
  if (error == 0 &&
      !::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = ::GetLastError();
  }
  if (error != 0) {
    ::DeleteFileW(temporary.c_str());
    return failure("cannot write " + path, system_reason(error));
  }
  return "";
}

}  // namespace tarvik
