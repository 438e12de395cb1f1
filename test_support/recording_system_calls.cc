/*
 * Answers the platform's system calls from scripted state, so that a test can feed input, inject
 * failures and read back what the program did. Every call but GetLastError first appends its text
 * to calls, so failing calls are recorded too. Failures go through last_error_, which successful
 * calls leave as it was. ReadFile consumes the queue filled by AddInput and AddReadFailure, and
 * shares input_offset with SetFilePointerEx. RunToExit and ExitProcess work as a pair: the first
 * sets the jump target, the second stores the code and jumps to it.
 */
#include "test_support/recording_system_calls.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/real_system_calls.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

namespace sphere::test {

using platform::Handle;

RecordingSystemCalls::RecordingSystemCalls() : replaced_(platform::ReplaceSystemCalls(this)) {}

// Reinstalls replaced_ whatever is installed now, so nested instances must be destroyed in reverse
// order of construction.
RecordingSystemCalls::~RecordingSystemCalls() { platform::ReplaceSystemCalls(replaced_); }

void RecordingSystemCalls::AddInput(std::string_view bytes) { input_.push_back({std::string(bytes), 0, 0}); }

void RecordingSystemCalls::AddReadFailure(uint32_t code) { input_.push_back({std::string(), 0, code}); }

uint32_t RecordingSystemCalls::RunToExit(void (*program)()) {
  std::jmp_buf exit_point;
  exit_point_ = &exit_point;
  // setjmp gives 0 on the direct call and 1 when ExitProcess jumps back, which skips the branch
  // and leaves the code in exit_code_.
  if (setjmp(exit_point) == 0) {
    program();
    std::abort();  // a program here never returns: it ends through ExitProcess
  }
  exit_point_ = nullptr;
  return exit_code_;
}

Handle RecordingSystemCalls::GetStdHandle(int32_t which) {
  calls.push_back("GetStdHandle(" + std::to_string(which) + ")");
  const auto found = std_handles.find(which);
  const Handle handle = found != std_handles.end() ? found->second : platform::kInvalidHandleValue;
  if (handle == platform::kInvalidHandleValue) last_error_ = std_handle_error;
  return handle;
}

uint32_t RecordingSystemCalls::GetFileType(Handle handle) {
  calls.push_back("GetFileType(" + std::to_string(handle) + ")");
  const auto found = file_type_of.find(handle);
  const uint32_t type = found != file_type_of.end() ? found->second : file_type;
  if (type == platform::kFileTypeUnknown) last_error_ = file_type_error;
  return type;
}

bool RecordingSystemCalls::ReadFile(Handle handle, uint8_t* buffer, uint32_t count, uint32_t& delivered) {
  calls.push_back("ReadFile(" + std::to_string(handle) + ", " + std::to_string(count) + ")");
  delivered = 0;
  // An empty queue is a successful read of 0 bytes, not an error.
  if (input_.empty()) return true;
  ReadStep& step = input_.front();
  if (step.error != 0) {
    last_error_ = step.error;
    input_.pop_front();
    return false;
  }
  // One read never spans two queued steps: with 5 bytes queued, reads of 3 deliver 3 and then 2,
  // even if more input follows.
  const size_t take = std::min<size_t>(count, step.bytes.size() - step.offset);
  std::memcpy(buffer, step.bytes.data() + step.offset, take);
  step.offset += take;
  delivered = static_cast<uint32_t>(take);
  input_offset += static_cast<int64_t>(take);
  // An empty step meets this at once (0 == 0), so it serves exactly one read.
  if (step.offset == step.bytes.size()) input_.pop_front();
  return true;
}

bool RecordingSystemCalls::WriteFile(Handle handle, const uint8_t* bytes, uint32_t count, uint32_t& put) {
  calls.push_back("WriteFile(" + std::to_string(handle) + ", " + std::to_string(count) + ")");
  put = 0;
  if (write_error != 0 && writes_before_error == 0) {
    last_error_ = write_error;
    return false;
  }
  // Counts down even while write_error is 0. With a count of 2 and an error set, two writes
  // succeed and all later ones fail, since a failing write returns before this line.
  if (writes_before_error != 0) --writes_before_error;
  written.append(reinterpret_cast<const char*>(bytes), count);
  written_on[handle].append(reinterpret_cast<const char*>(bytes), count);
  put = count;
  return true;
}

bool RecordingSystemCalls::CloseHandle(Handle handle) {
  calls.push_back("CloseHandle(" + std::to_string(handle) + ")");
  if (close_error != 0) {
    last_error_ = close_error;
    return false;
  }
  return true;
}

bool RecordingSystemCalls::SetFilePointerEx(Handle handle, int64_t distance, int64_t* new_offset, uint32_t method) {
  const bool from_begin = method == platform::kFileBegin;
  calls.push_back("SetFilePointerEx(" + std::to_string(handle) + ", " + std::to_string(distance) + ", " +
                  (from_begin ? "FILE_BEGIN" : "FILE_CURRENT") + ")");
  if (seek_error != 0 && seeks_before_error == 0) {
    last_error_ = seek_error;
    return false;
  }
  if (seeks_before_error != 0) --seeks_before_error;
  // With input_offset at 10, a distance of -4 gives 6 from the current position but is refused
  // from the beginning. Only the number moves: the queued input stays where it was.
  const int64_t moved = (from_begin ? 0 : input_offset) + distance;
  if (moved < 0) {
    last_error_ = platform::kErrorInvalidParameter;
    return false;
  }
  input_offset = moved;
  if (new_offset != nullptr) *new_offset = moved;
  return true;
}

uint32_t RecordingSystemCalls::GetLastError() { return last_error_; }

uint32_t RecordingSystemCalls::GetACP() {
  calls.push_back("GetACP()");
  return platform::kCodePageUtf8;
}

int32_t RecordingSystemCalls::WideCharToMultiByte(uint32_t code_page, std::u16string_view text, uint8_t* out,
                                                  int32_t capacity) {
  calls.push_back("WideCharToMultiByte(" + std::to_string(code_page) + ", " + std::to_string(text.size()) + ", " +
                  std::to_string(capacity) + ")");
  if (conversion_error != 0) {
    last_error_ = conversion_error;
    return 0;
  }
  platform::RealSystemCalls real;
  const int32_t result = real.WideCharToMultiByte(code_page, text, out, capacity);
  // A result of 0 is a failure only for non-empty text. The real error is copied because callers
  // ask this object's GetLastError.
  if (result == 0 && !text.empty()) last_error_ = real.GetLastError();
  return result;
}

void RecordingSystemCalls::ExitProcess(uint32_t exit_code) {
  calls.push_back("ExitProcess(" + std::to_string(exit_code) + ")");
  // Without a running RunToExit there is no live frame to jump to.
  if (exit_point_ == nullptr) std::abort();
  exit_code_ = exit_code;
  std::longjmp(*exit_point_, 1);
}

}  // namespace sphere::test
