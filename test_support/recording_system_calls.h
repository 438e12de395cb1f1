// A scripted stand-in for the operating-system calls that records every call, for tests.
#pragma once

#include <cstddef>
#include <csetjmp>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_calls.h"

namespace sphere::test {

// Installed for its lifetime: the constructor installs it, the destructor puts back
// the table it replaced. Calls are recorded as text, e.g. "WriteFile(2, 128)".
class RecordingSystemCalls final : public platform::SystemCalls {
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
  // Runs program, which is to end through ExitProcess, and returns the exit code it
  // gave; ExitProcess jumps back here over program's frames, as a process's end leaves
  // them. Every frame jumped over is trivially destructible: the top-level handler ends
  // a run only outside its catch clauses, with no exception alive, and the dialogue's
  // frames hold nothing to release.
  uint32_t RunToExit(void (*program)());

  // "GetStdHandle(-11)", "GetFileType(2)", "ReadFile(1, 128)", "WriteFile(2, 5)",
  // "CloseHandle(2)", "SetFilePointerEx(1, 0, FILE_CURRENT)", "SetFilePointerEx(1, 7,
  // FILE_BEGIN)", "GetACP()",
  // "WideCharToMultiByte(65001, 3, 0)", "ExitProcess(0)", in call order.
  std::vector<std::string> calls;
  // The bytes of every successful WriteFile, in order.
  std::string written;
  // The handle each standard handle number gives; kInvalidHandleValue makes it fail.
  std::map<int32_t, platform::Handle> std_handles{
      {platform::kStdInputHandle, 1}, {platform::kStdOutputHandle, 2}, {platform::kStdErrorHandle, 3}};
  // The code a failing GetStdHandle sets.
  uint32_t std_handle_error = 6;
  // What GetFileType gives for every handle not in file_type_of.
  uint32_t file_type = platform::kFileTypeDisk;
  // What GetFileType gives for the handles named here.
  std::map<platform::Handle, uint32_t> file_type_of;
  // The code a GetFileType that gives kFileTypeUnknown sets.
  uint32_t file_type_error = 6;
  // The same bytes, by the handle they were written to.
  std::map<platform::Handle, std::string> written_on;
  // When non-zero, every WriteFile after the first writes_before_error fails with this
  // code and writes nothing.
  uint32_t write_error = 0;
  // Successful WriteFile calls before write_error applies.
  size_t writes_before_error = 0;
  // When non-zero, every CloseHandle fails with this code.
  uint32_t close_error = 0;
  // The input's offset: every read adds what it delivered, SetFilePointerEx moves it.
  int64_t input_offset = 0;
  // When non-zero, every SetFilePointerEx after the first seeks_before_error fails with
  // this code and moves nothing.
  uint32_t seek_error = 0;
  // Successful SetFilePointerEx calls before seek_error applies.
  size_t seeks_before_error = 0;
  // When non-zero, every WideCharToMultiByte yields no bytes and fails with this code.
  uint32_t conversion_error = 0;

  // Records the call; answers from std_handles.
  platform::Handle GetStdHandle(int32_t which) override;
  // Records the call; answers from file_type_of or file_type, failing with file_type_error
  // when the answer is kFileTypeUnknown.
  uint32_t GetFileType(platform::Handle handle) override;
  // Records the call; answers from the queued input and moves input_offset.
  bool ReadFile(platform::Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) override;
  // Records the call; appends to written unless write_error applies.
  bool WriteFile(platform::Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& put) override;
  // Records the call; fails with close_error when that is set.
  bool CloseHandle(platform::Handle handle) override;
  // Records the call; moves input_offset unless seek_error applies or the offset would
  // fall before the start.
  bool SetFilePointerEx(platform::Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) override;
  // The code of this fake's last failure; not recorded.
  uint32_t GetLastError() override;
  // Records the call; UTF-8.
  uint32_t GetACP() override;
  // Records the call; converts as the real call does unless conversion_error is set.
  int32_t WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                              int32_t capacity) override;
  // Records the call and jumps back into RunToExit; aborts outside it.
  [[noreturn]] void ExitProcess(uint32_t exit_code) override;

 private:
  // One scripted ReadFile outcome.
  struct ReadStep {
    std::string bytes;  // what is left to deliver
    size_t offset;      // bytes already delivered
    uint32_t error;     // non-zero: the read fails with this code
  };

  std::deque<ReadStep> input_;       // queued ReadFile outcomes, first due in front
  uint32_t last_error_ = 0;          // what GetLastError gives
  std::jmp_buf* exit_point_ = nullptr;  // RunToExit's, while it runs a program
  uint32_t exit_code_ = 0;           // what the last ExitProcess gave
  platform::SystemCalls* replaced_;  // reinstalled by the destructor
};

}  // namespace sphere::test
