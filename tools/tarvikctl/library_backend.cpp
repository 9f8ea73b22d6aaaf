#include "library_backend.h"

#include <utility>

#include "board_session.h"

namespace tarvik::tarvikctl {
namespace {

// WD_Open() on construction; WD_Close() by close(), or by the destructor if a failure came first.
class LibraryBackend : public BoardBackend {
 public:
  LibraryBackend() {
    const WD_STATUS status = WD_Open(&handle_);
    // Status 6 hands out a handle with the bridge open: it still has to be closed.
    open_ = status == WD_OK || status == WD_ERR_COMM_INIT;
    LibraryTexts texts = library_texts();
    if (status != WD_OK) {
      if (open_) WD_Close(handle_);
      throw BoardError("WD_Open", status, std::move(texts));
    }
    driver_version_line_ = std::move(texts.info);
  }
  ~LibraryBackend() override {
    if (open_) WD_Close(handle_);
  }
  LibraryBackend(const LibraryBackend&) = delete;
  LibraryBackend& operator=(const LibraryBackend&) = delete;

  CallReply call(const tarvik::control::BoardCall& call, const nlohmann::json& args) override {
    CallReply reply;
    reply.status = call.invoke(handle_, args, reply.outputs);
    if (reply.status != WD_OK) reply.texts = library_texts();
    return reply;
  }

  std::string driver_version_line() override { return driver_version_line_; }

  void close() override {
    open_ = false;
    check(WD_Close(handle_), "WD_Close");
  }

 private:
  WD_HANDLE handle_ = nullptr;
  bool open_ = false;
  std::string driver_version_line_;
};

}  // namespace

std::unique_ptr<BoardBackend> open_library_backend() {
  return std::make_unique<LibraryBackend>();
}

}  // namespace tarvik::tarvikctl
