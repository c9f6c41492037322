#include "measure/Bitmap32.h"
#include "measure/Overlay.h"
#include "measure/TMeasureParams.h"
#include "common/MeasureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using fm::Bitmap32;

using namespace fmtest;

namespace {

// What the clean copy must give: the source where it has pixels, 0 elsewhere.
Bitmap32 expectedClean(const Bitmap32& source, int width, int height)
{
    Bitmap32 expected;
    expected.SetSize(width, height);
    for (int y = 0; y < std::min(height, source.Height()); ++y)
        for (int x = 0; x < std::min(width, source.Width()); ++x)
            expected.SetPixel(x, y, source.Pixel(x, y));
    return expected;
}

} // namespace

TEST(CleanCopy, GivesTheSourceCroppedOrPaddedWithZeros)
{
    const Bitmap32 source = RandomBitmap(7, 5, 1, kOpaque);
    const Bitmap32 empty;
    const struct {
        const char* title;
        std::pair<int, int> before; // display size before the copy
        std::pair<int, int> size;   // size asked for
        const Bitmap32* source;
    } cases[] = {
        {"same size", {7, 5}, {7, 5}, &source},
        {"new size", {3, 3}, {7, 5}, &source},
        {"display larger, same size as before", {9, 6}, {9, 6}, &source},
        {"display smaller", {7, 5}, {4, 2}, &source},
        {"wider but lower", {2, 2}, {10, 3}, &source},
        {"empty source keeps the size", {5, 5}, {5, 5}, &empty},
        {"empty display", {5, 5}, {0, 0}, &source},
    };
    for (const auto& c : cases) {
        for (const bool incremental : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.title << ", incremental " << incremental);
            Bitmap32 display = RandomBitmap(c.before.first, c.before.second, 2, kOpaque);
            display.LineBetween(0, 0, 8, 4, 0xFFFFFFFF);
            display.CleanCopy(*c.source, c.size.first, c.size.second, incremental);
            ExpectSameBitmap(display, expectedClean(*c.source, c.size.first, c.size.second));
        }
    }
}

// A drag over a picture, frame after frame, with everything that may come between two frames: the restoring
// copy must leave exactly what the full copy leaves.
TEST(CleanCopy, RestoringWhatTheOverlayTouchedEqualsAFullCopyOverADrag)
{
    Bitmap32 source = RandomBitmap(64, 48, 3, kOpaque);
    Bitmap32 fast;
    Bitmap32 plain;
    Random random(4);
    int width = 64;
    int height = 48;
    const std::vector<std::pair<const char*, std::function<void(Bitmap32 & display)>>> between = {
        {"nothing", [](Bitmap32&) {}},
        {"nothing", [](Bitmap32&) {}},
        {"a source pixel changes", [&](Bitmap32&) { source.SetPixel(10, 10, 0xFF123456); }},
        {"the source takes another picture of its size",
         [&](Bitmap32&) { source = RandomBitmap(64, 48, random.Next(), kOpaque); }},
        {"a line into the source", [&](Bitmap32&) { source.LineBetween(0, 47, 63, 0, 0xFF00FF00); }},
        {"a pixel of the display written", [](Bitmap32& display) { display.SetPixel(1, 2, 0xFFABCDEF); }},
        {"the display written through its bits", [](Bitmap32& display) { display.Bits()[5] = 7; }},
        {"the size changes", [&](Bitmap32&) { width = 50; }},
        {"the source is smaller than the display", [&](Bitmap32&) { source = RandomBitmap(30, 20, 5, kOpaque); }},
        {"the size comes back", [&](Bitmap32&) { width = 64; }},
        {"the source is empty", [&](Bitmap32&) { source = Bitmap32(); }},
        {"a picture again", [&](Bitmap32&) { source = RandomBitmap(64, 48, 6, kOpaque); }},
    };
    for (int frame = 0; frame < 240; ++frame) {
        const auto& [what, change] = between[static_cast<size_t>(frame / 4) % between.size()];
        SCOPED_TRACE(testing::Message() << "frame " << frame << " after: " << what);
        if (frame % 4 == 0) {
            change(fast);
            change(plain);
        }
        // Lines that cross the edges, run far outside, collapse to nothing, or have a negative strip.
        const float xs = static_cast<float>(random.Between(-80, 150)) + random.Between(0, 256) / 256.0f;
        const float ys = static_cast<float>(random.Between(-60, 110)) + random.Between(0, 256) / 256.0f;
        const float xe = frame % 11 == 0 ? xs : static_cast<float>(random.Between(-20, 90));
        const float ye = frame % 11 == 0 ? ys : static_cast<float>(random.Between(-20, 70));
        const float strip = frame % 7 == 0 ? -5.0f : static_cast<float>(random.Between(0, 40));
        const fm::TMeasureParams params =
            LineParams(xs, ys, xe, ye, strip, 400, frame % 5 == 0 ? 400 : 800);

        fast.CleanCopy(source, width, height, true);
        plain.CleanCopy(source, width, height, false);
        ExpectSameBitmap(fast, expectedClean(source, width, height));
        ExpectSameBitmap(plain, fast);
        fm::DrawOverlay(fast, params);
        fm::DrawOverlay(plain, params);
        ExpectSameBitmap(fast, plain);
    }
}

TEST(CleanCopy, ManyLinesBeyondTheRecordFallBackToAFullCopy)
{
    const Bitmap32 source = RandomBitmap(300, 300, 7, kOpaque);
    Bitmap32 display;
    display.CleanCopy(source, 300, 300);
    // About 600 pixels a line: far more than the positions a bitmap of this size records.
    for (int i = 0; i < 400; ++i)
        display.LineBetween(0, static_cast<float>(i % 300), 299, static_cast<float>(299 - i % 300),
                            0xFFFFFFFF);
    display.CleanCopy(source, 300, 300);
    ExpectSameBitmap(display, source);
}

TEST(Bitmap32Sharing, CopiesShareUntilOneWrites)
{
    Bitmap32 original = RandomBitmap(4, 3, 8, kOpaque);
    const uint32_t first = original.Pixel(0, 0);
    Bitmap32 copy = original;
    EXPECT_EQ(copy.ConstBits(), original.ConstBits());
    copy.SetPixel(0, 0, ~first);
    EXPECT_EQ(original.Pixel(0, 0), first);
    EXPECT_EQ(copy.Pixel(0, 0), ~first);

    copy.LineBetween(0, 1, 3, 1, 0xFFFFFFFF);
    const Bitmap32 lineCopy = copy;
    copy.LineBetween(0, 2, 3, 2, 0xFFFFFFFF);
    EXPECT_NE(lineCopy.Pixel(1, 2), copy.Pixel(1, 2));

    // Shared pixels outlive the bitmap's next picture.
    const std::shared_ptr<const uint32_t> shared = original.SharedPixels();
    const std::vector<uint32_t> before(shared.get(), shared.get() + 12);
    original.SetSize(2, 2);
    original = Bitmap32();
    EXPECT_TRUE(std::equal(before.begin(), before.end(), shared.get()));

    Bitmap32 moved = std::move(copy);
    EXPECT_EQ(moved.Width(), 4);
    EXPECT_EQ(copy.Width(), 0);
    EXPECT_EQ(copy.ConstBits(), nullptr);
}

TEST(Bitmap32Changes, ListEveryPixelThatLinesAndRestoresChanged)
{
    const Bitmap32 source = RandomBitmap(40, 30, 9, kOpaque);
    Bitmap32 display;
    std::vector<fm::PixelPos> changes;
    display.CleanCopy(source, 40, 30);
    EXPECT_FALSE(display.TakeChanges(changes)) << "a full copy changes everything";
    EXPECT_TRUE(changes.empty());

    const auto check = [&](const std::function<void()>& action, const char* title) {
        SCOPED_TRACE(title);
        const Bitmap32 before = display;
        action();
        ASSERT_TRUE(display.TakeChanges(changes));
        std::set<std::pair<uint32_t, uint32_t>> listed;
        for (const fm::PixelPos p : changes)
            for (uint32_t y = p.Row(); y <= p.LastRow(); ++y)
                for (uint32_t x = p.Column(); x <= p.LastColumn(); ++x)
                    listed.insert({x, y});
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (display.Pixel(x, y) != before.Pixel(x, y)) {
                    EXPECT_TRUE(listed.count({static_cast<uint32_t>(x), static_cast<uint32_t>(y)}))
                        << x << ", " << y;
                }
    };
    check([&] { fm::DrawOverlay(display, LineParams(-3, 4, 45, 25, 9)); }, "overlay");
    check([&] { display.CleanCopy(source, 40, 30); }, "restore");
    check([&] { fm::DrawOverlay(display, LineParams(5, -10, 12, 40, 3)); }, "another overlay");

    display.SetPixel(3, 3, 0);
    EXPECT_FALSE(display.TakeChanges(changes));
    EXPECT_TRUE(changes.empty());
}
