#include <gtest/gtest.h>

#include "Random.h"

using vektora::CRandom;

TEST(Random, ReproducesTheRuntimeSequence) {
    // The C runtime's first results after srand(1) and srand(12345).
    CRandom one;
    one.Seed(1);
    for (int expected : {41, 18467, 6334, 26500, 19169, 15724}) EXPECT_EQ(one.Rand(), expected);
    CRandom other;
    other.Seed(12345);
    for (int expected : {7584, 19164, 25795, 22125}) EXPECT_EQ(other.Rand(), expected);
    // Unseeded, the runtime behaves as after srand(1).
    CRandom unseeded;
    EXPECT_EQ(unseeded.Rand(), 41);
}

TEST(Random, StateWrapsModulo2To32) {
    CRandom r;
    r.Seed(0xFFFFFFFFu);
    r.Rand();
    EXPECT_EQ(r.State(), static_cast<std::uint32_t>(0xFFFFFFFFull * 214013u + 2531011u));
}

TEST(Random, BetweenIncludesBothBounds) {
    CRandom r;
    r.Seed(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.RandomBetween(3, 7);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 7);
        sawLow |= v == 3;
        sawHigh |= v == 7;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_TRUE(sawHigh);
    // lo + rand() % (hi - lo + 1): the same draw as the runtime's formula.
    CRandom a, b;
    a.Seed(99);
    b.Seed(99);
    EXPECT_EQ(a.RandomBetween(0, 1000), b.Rand() % 1001);
    EXPECT_EQ(a.RandomBetween(10, 10), 10);
}
