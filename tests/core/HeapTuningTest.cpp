#include "HeapTuning.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Making the heap's pages ready on another thread must never change what the main thread has
// written there meanwhile.
TEST(HeapTuningTest, PrefaultingWhileTheHeapIsWrittenKeepsEveryByte)
{
    HeapTuning::growHeapInLargeSteps();
    std::vector<std::vector<unsigned char>> blocks;
    std::thread prefault([] { HeapTuning::prefaultHeap(16 * 1024 * 1024); });
    for (int i = 0; i < 4000; ++i)
        blocks.emplace_back(size_t(512 + i % 3000), static_cast<unsigned char>(i));
    prefault.join();
    HeapTuning::prefaultHeap(32 * 1024 * 1024);
    for (size_t i = 0; i < blocks.size(); ++i) {
        for (unsigned char byte : blocks[i])
            ASSERT_EQ(byte, static_cast<unsigned char>(i)) << "block " << i;
    }
}
