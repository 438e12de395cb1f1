// Text in a buffer of fixed capacity: messages and reports are built in these, so that
// the fault path can make them without allocating.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace sphere::errors {

// Up to Capacity UTF-16 units; whatever goes beyond is dropped.
template <size_t Capacity>
class FixedText {
 public:
  FixedText() = default;
  // A copy of text, cut at Capacity units.
  explicit FixedText(std::u16string_view text) { Append(text); }

  // Appends text, dropping whatever goes beyond the capacity.
  void Append(std::u16string_view text) {
    const size_t taken = std::min(text.size(), Capacity - length_);
    std::copy_n(text.data(), taken, text_ + length_);
    length_ += taken;
  }
  // The text as a view.
  std::u16string_view view() const { return {text_, length_}; }
  // The text as a view, wherever one is expected.
  operator std::u16string_view() const { return view(); }
  // The number of units held.
  size_t size() const { return length_; }
  // Compares the text.
  friend bool operator==(const FixedText& a, std::u16string_view b) { return a.view() == b; }

 private:
  char16_t text_[Capacity];
  size_t length_ = 0;
};

}  // namespace sphere::errors
