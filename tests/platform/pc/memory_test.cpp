// The virtual PC's real-mode memory: segment:offset addressing, far pointers, the resident area
// and the program's stack buffers.
#include <gtest/gtest.h>

#include "platform/pc/bus.h"
#include "platform/pc/memory.h"

namespace {

class PcMemory : public ::testing::Test {
protected:
    void SetUp() override { pc::Reset(); }
    void TearDown() override { pc::Reset(); }
};

TEST_F(PcMemory, SegmentAndOffsetNameTheSameBytesAndWrapAtOneMegabyte) {
    pc::PokeWord(pc::FarPointer{0x1234, 0x0005}, 0xBEEF);
    EXPECT_EQ(pc::PeekByte(pc::FarPointer{0x1000, 0x2345}), 0xEF) << "little-endian, 1234:0005 = 1000:2345";
    EXPECT_EQ(pc::PeekByte(pc::FarPointer{0x1234, 0x0006}), 0xBE);
    pc::PokeByte(pc::FarPointer{0xFFFF, 0x0010}, 7);
    EXPECT_EQ(pc::PeekByte(pc::FarPointer{0, 0}), 7) << "FFFF:0010 is address 0 on an 8086";
    EXPECT_EQ(pc::Advance(pc::FarPointer{0x2000, 0xFFFF}, 2), (pc::FarPointer{0x2000, 0x0001}));

    const pc::FarPointer at{0x3000, 0x0100};
    pc::PokeFar(at, pc::FarPointer{0xABCD, 0x1234});
    EXPECT_EQ(pc::PeekWord(at), 0x1234) << "the offset comes first";
    EXPECT_EQ(pc::PeekFar(at), (pc::FarPointer{0xABCD, 0x1234}));
}

TEST_F(PcMemory, ZeroTerminatedTextsStopAtTheZeroOrTheLimit) {
    const pc::FarPointer at = pc::ReserveResident(16);
    ASSERT_FALSE(at.null());
    pc::PokeZeroTerminated(at, "ABCDEF");
    EXPECT_EQ(pc::PeekZeroTerminated(at, 62), "ABCDEF");
    EXPECT_EQ(pc::PeekZeroTerminated(at, 4), "ABCD");
    EXPECT_EQ(pc::PeekByte(pc::Advance(at, 6)), 0);
    const pc::FarPointer next = pc::ReserveResident(1);
    EXPECT_GE(next.segment, at.segment + 1) << "whole paragraphs, never overlapping";
}

TEST_F(PcMemory, StackBuffersAreZeroedAndReleasedInReverseOrder) {
    pc::FarPointer first;
    {
        pc::StackBuffer outer(19);
        first = outer.address();
        pc::PokeByte(first, 0x55);
        {
            pc::StackBuffer inner(8);
            EXPECT_LE(inner.address().offset + 8, first.offset) << "below the outer one";
        }
    }
    pc::StackBuffer again(19);
    EXPECT_EQ(again.address(), first) << "the same place once released";
    EXPECT_EQ(pc::PeekByte(again.address()), 0) << "zero-filled, whatever was there";
}

}  // namespace
