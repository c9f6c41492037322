#include "measure/calibration/LineLists.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

struct ListCase {
    const char* key;
    fm::LineKind kind;
    std::vector<double> wavelengths;
    std::vector<double> patternOnly;
};

class LineLists : public testing::TestWithParam<ListCase> {};

TEST_P(LineLists, HoldTheLinesOfTheirLamp)
{
    const ListCase& c = GetParam();
    const fm::LineList* list = fm::FindLineList(c.key);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind, c.kind);
    EXPECT_FALSE(list->DisplayName.empty());
    std::vector<double> wavelengths, patternOnly;
    for (const fm::KnownLine& line : list->Lines) {
        wavelengths.push_back(line.Wavelength);
        if (!line.Fit)
            patternOnly.push_back(line.Wavelength);
        EXPECT_FALSE(line.Name.empty());
    }
    EXPECT_EQ(wavelengths, c.wavelengths);
    EXPECT_EQ(patternOnly, c.patternOnly);
}

INSTANTIATE_TEST_SUITE_P(
    BuiltIn, LineLists,
    testing::Values(
        ListCase{"hg", fm::LineKind::Emission, {404.656, 435.833, 546.074, 576.960, 579.066}, {}},
        ListCase{"cfl",
                 fm::LineKind::Emission,
                 {404.656, 435.833, 487.7, 543, 546.074, 576.960, 579.066, 587.5, 611.6},
                 {487.7, 543, 587.5}},
        ListCase{"sun",
                 fm::LineKind::Absorption,
                 {393.366, 396.847, 410.175, 422.673, 430.78, 434.047, 438.355, 466.814, 486.134, 495.761,
                  516.733, 518.362, 527.039, 588.995, 589.592, 627.66, 656.281, 686.719, 759.370},
                 {410.175, 422.673, 430.78, 434.047, 438.355, 466.814, 495.761, 516.733, 518.362, 527.039,
                  627.66, 686.719, 759.370}},
        ListCase{"h", fm::LineKind::Emission, {410.174, 434.047, 486.135, 656.281}, {}},
        ListCase{"ne",
                 fm::LineKind::Emission,
                 {585.249, 588.190, 594.483, 603.000, 607.434, 609.616, 614.306,
                  616.359, 621.728, 626.650, 630.479, 633.443, 638.299, 640.225,
                  650.653, 653.288, 659.895, 667.828, 671.704, 692.947, 703.241},
                 {}},
        ListCase{
            "laser", fm::LineKind::Emission, {405, 450, 520, 532, 635, 650}, {405, 450, 520, 635, 650}}));

TEST(LineLists, KeysAreUniqueAndUnknownOnesFindNothing)
{
    std::set<std::string> keys;
    for (const fm::LineList& list : fm::BuiltInLineLists())
        EXPECT_TRUE(keys.insert(list.Key).second) << list.Key;
    EXPECT_EQ(keys.size(), 6u);
    EXPECT_EQ(fm::FindLineList("HG"), nullptr);
    EXPECT_EQ(fm::FindLineList(""), nullptr);
}

} // namespace
