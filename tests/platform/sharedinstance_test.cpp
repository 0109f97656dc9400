/*
 * Checks two foundation helpers. Scoped installs of a shared Service nest, and each scope's exit
 * restores the instance seen before it, down to none. A Result carries either a value or a
 * failure's message, and an empty Result made with braces counts as success.
 */
#include "platform/foundation/result.h"
#include "platform/foundation/sharedinstance.h"

#include <gtest/gtest.h>

namespace {

struct Service
{
    explicit Service(int v) : value(v) {}
    int value;
};

// Even numbers give their half; an odd one fails with a message naming it, so 3 gives a failure
// reading "3 is odd".
platform::Result<int> half(int n)
{
    if (n % 2 != 0)
        return platform::failure(QStringLiteral("%1 is odd").arg(n));
    return n / 2;
}

} // namespace

TEST(SharedInstanceTest, ScopesNestAndPutBackWhatWasThere)
{
    using Slot = platform::SharedInstance<Service>;
    ASSERT_EQ(Slot::get(), nullptr);
    {
        platform::ScopedShared<Service> outer(std::make_unique<Service>(1));
        EXPECT_EQ(Slot::get()->value, 1);
        {
            Service onStack(2);
            // The inner scope is given a reference to an object on the stack rather than a
            // unique_ptr, and the slot shows that very object.
            platform::ScopedShared<Service> inner(onStack);
            EXPECT_EQ(Slot::get(), &onStack);
        }
        EXPECT_EQ(Slot::get()->value, 1);
    }
    EXPECT_EQ(Slot::get(), nullptr);
}

TEST(ResultTest, CarriesTheValueOrTheReason)
{
    const auto ok = half(4);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 2);
    EXPECT_TRUE(ok.errorMessage().isEmpty());

    const auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.errorMessage(), QStringLiteral("3 is odd"));

    platform::Result<> done{};
    EXPECT_TRUE(done);
}
