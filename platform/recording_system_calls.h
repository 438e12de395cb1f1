// A scripted stand-in for the operating-system calls that records every call, for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"

namespace sphere::platform {

// Installed for its lifetime: the constructor installs it, the destructor puts back
// the table it replaced. Calls are recorded as text, e.g. "WriteFile(2, 128)".
class RecordingSystemCalls final : public SystemCalls {
 public:
  // Installs this fake.
  RecordingSystemCalls();
  // Reinstalls the table the constructor replaced.
  ~RecordingSystemCalls();

  // Queues bytes for ReadFile, delivered in reads of at most the count asked; empty
  // bytes make one read that delivers 0. With nothing queued a read delivers 0.
  void AddInput(std::string_view bytes);
  // Queues one ReadFile that fails with code.
  void AddReadFailure(uint32_t code);

  // "GetStdHandle(-11)", "GetFileType(2)", "ReadFile(1, 128)", "WriteFile(2, 5)",
  // "CloseHandle(2)", "GetACP()", "WideCharToMultiByte(65001, 3, 0)", in call order.
  std::vector<std::string> calls;
  // The bytes of every successful WriteFile, in order.
  std::string written;
  // The handle each standard handle number gives; kInvalidHandleValue makes it fail.
  std::map<int32_t, Handle> stdHandles{{kStdInputHandle, 1}, {kStdOutputHandle, 2}, {kStdErrorHandle, 3}};
  // The code a failing GetStdHandle sets.
  uint32_t stdHandleError = 6;
  // What GetFileType gives for every handle.
  uint32_t fileType = kFileTypeDisk;
  // When non-zero, every WriteFile fails with this code and writes nothing.
  uint32_t writeError = 0;

  // Records the call; answers from stdHandles.
  Handle GetStdHandle(int32_t which) override;
  // Records the call; answers fileType.
  uint32_t GetFileType(Handle handle) override;
  // Records the call; answers from the queued input.
  bool ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) override;
  // Records the call; appends to written unless writeError is set.
  bool WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& put) override;
  // Records the call; always succeeds.
  bool CloseHandle(Handle handle) override;
  // The code of this fake's last failure; not recorded.
  uint32_t GetLastError() override;
  // Records the call; UTF-8.
  uint32_t GetACP() override;
  // Records the call; converts as the real call does.
  int32_t WideCharToMultiByte(uint32_t codePage, std::u16string_view text, uint8_t* out,
                              int32_t capacity) override;

 private:
  // One scripted ReadFile outcome.
  struct ReadStep {
    std::string bytes;  // what is left to deliver
    size_t offset;      // bytes already delivered
    uint32_t error;     // non-zero: the read fails with this code
  };

  std::deque<ReadStep> input_;  // queued ReadFile outcomes, first due in front
  uint32_t lastError_ = 0;      // what GetLastError gives
  SystemCalls* replaced_;       // reinstalled by the destructor
};

}  // namespace sphere::platform
