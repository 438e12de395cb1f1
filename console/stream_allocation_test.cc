// Byte input and output allocate nothing: every global operator new in this program is
// counted, over real descriptors (the recording fake allocates for its records).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "console/pending_io_error.h"
#include "console/stream_input.h"
#include "console/stream_output.h"
#include "console/text_stream.h"
#include "test_support/redirected_descriptor.h"

namespace {

int allocations = 0;
// Set, the nothrow forms refuse, as with no memory left.
bool refuse_nothrow = false;

// A size of 0 becomes 1 because malloc(0) may return null, while this form of new must return a
// block or throw.
void* CountedAllocation(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return refuse_nothrow ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return refuse_nothrow ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace sphere::console {
namespace {

using test::RedirectedDescriptor;

class StreamAllocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitStreams();
    PendingIoError = 0;
    file = std::tmpfile();
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override { std::fclose(file); }
  FILE* file = nullptr;
};

TEST_F(StreamAllocationTest, ReadingAMegabyteLineAllocatesNothing) {
  // With the four bytes written after it, this line takes 8192 full reads of 128 bytes and a last
  // one of 4, so an allocation in any refill would show.
  const std::string line(1 << 20, '7');
  ASSERT_EQ(write(fileno(file), line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ASSERT_EQ(write(fileno(file), "\r\n 5", 4), 4);
  // The writes left the offset at the end of the file, where the first read would find nothing.
  ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);
  NextCharResult next{};
  bool blanks_ended = true;
  int counted;
  {
    RedirectedDescriptor input(0, fileno(file));
    allocations = 0;
    SkipLine(StdIn);
    blanks_ended = SkipBlanks(StdIn);
    next = NextChar(StdIn);
    // Nothing follows the 5, so this call also measures the read that meets the end of input.
    NextChar(StdIn);
    counted = allocations;
  }
  EXPECT_EQ(counted, 0);
  EXPECT_FALSE(blanks_ended);
  EXPECT_EQ(next.byte, '5');
  EXPECT_EQ(PendingIoError, 0);
}

TEST_F(StreamAllocationTest, WritingBytesSpacesAndLineEndsAllocatesNothing) {
  const std::string chunk(1000, 'x');
  int counted;
  {
    RedirectedDescriptor output(1, fileno(file));
    allocations = 0;
    for (int i = 0; i < 100; ++i) {
      PutBytes(StdOut, reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int32_t>(chunk.size()));
      PutSpaces(StdOut, 150);
      PutPadded(StdOut, reinterpret_cast<const uint8_t*>("2.00"), 4, 7);
      PutLineEnd(StdOut);
      EndStatement(StdOut);
    }
    FlushOutput(StdOut);
    CloseStream(StdOut);
    counted = allocations;
  }
  EXPECT_EQ(counted, 0);
  // "2.00" padded to width 7 gives 7 bytes and the line end 2, so a round writes 1159 bytes and
  // the file holds 115900.
  EXPECT_EQ(lseek(fileno(file), 0, SEEK_END), 100 * (1000 + 150 + 7 + 2));
  EXPECT_EQ(PendingIoError, 0);
}

// The count is live: PutText converts a text longer than its stack room into the heap,
// and is seen to allocate once; the program's own short texts allocate nothing.
TEST_F(StreamAllocationTest, PutTextAllocatesOnlyForALongText) {
  const struct {
    size_t units;
    int allocations;
  } cases[] = {{10, 0}, {64, 0}, {65, 1}, {1000, 1}};
  for (const auto& c : cases) {
    int counted;
    {
      RedirectedDescriptor output(1, fileno(file));
      InitStreams();
      // Built before the count is zeroed, since the longer strings allocate too.
      const std::u16string text(c.units, u'r');
      allocations = 0;
      PutText(StdOut, text);
      counted = allocations;
      CloseStream(StdOut);
    }
    EXPECT_EQ(counted, c.allocations) << c.units;
  }
  // The rounds share one file and each appends to it, one byte per unit, which makes 1139 bytes.
  EXPECT_EQ(lseek(fileno(file), 0, SEEK_END), 10 + 64 + 65 + 1000);
  EXPECT_EQ(PendingIoError, 0);
}

// Refused its heap room, a long text puts nothing and leaves the out-of-memory code
// pending: a stream operation never raises.
TEST_F(StreamAllocationTest, ALongTextRefusedItsRoomPutsNothingAndLeavesCode8Pending) {
  const std::u16string text(65, u'r');
  {
    RedirectedDescriptor output(1, fileno(file));
    refuse_nothrow = true;
    PutText(StdOut, text);
    refuse_nothrow = false;
    CloseStream(StdOut);
  }
  EXPECT_EQ(PendingIoError, 8);
  EXPECT_EQ(lseek(fileno(file), 0, SEEK_END), 0);
}

}  // namespace
}  // namespace sphere::console
