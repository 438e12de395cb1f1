#include "errors/message_texts.h"

#include <gtest/gtest.h>

namespace sphere::errors {
namespace {

// The report adds the period; a text of its own ending in one would show two. An empty
// text means the table lost a row against MessageId.
TEST(MessageTexts, EveryTextIsPresentAndEndsWithoutAPeriod) {
  for (int id = 0; id < static_cast<int>(MessageId::kCount); ++id) {
    const std::u16string_view text = LoadMessage(static_cast<MessageId>(id));
    ASSERT_FALSE(text.empty()) << "message " << id;
    EXPECT_NE(text.back(), u'.') << "message " << id;
  }
}

}  // namespace
}  // namespace sphere::errors
