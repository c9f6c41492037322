#include "measure/calibration/LineLists.h"

namespace fm {

namespace {

std::vector<KnownLine> mercuryLines()
{
    return {{404.656, "Hg"}, {435.833, "Hg"}, {546.074, "Hg"}, {576.960, "Hg"}, {579.066, "Hg"}};
}

std::vector<LineList> makeLists()
{
    std::vector<LineList> lists;
    lists.push_back({"hg", "Quecksilberdampflampe (Hg)", LineKind::Emission, mercuryLines()});

    // Europium's red line is sharp enough to fit on; terbium's bands are broad and only mark the pattern. The
    // orange one beside mercury's yellow pair is among the brightest peaks of many photos.
    std::vector<KnownLine> fluorescent = mercuryLines();
    fluorescent.insert(fluorescent.begin() + 2, {487.7, "Tb", false});
    fluorescent.insert(fluorescent.begin() + 3, {543.0, "Tb", false});
    // Mercury's green line sits on the band's flank: overexposed, the two merge into one top.
    for (KnownLine& line : fluorescent)
        if (line.Wavelength == 546.074)
            line.Band = 543.0;
    fluorescent.push_back({587.5, "Tb", false});
    fluorescent.push_back({611.6, "Eu"});
    lists.push_back({"cfl", "Leuchtstofflampe (Hg, Eu, Tb)", LineKind::Emission, fluorescent});

    // At a camera's resolution b1 merges with b2 and b4 beside it, and G is a blend of iron and calcium
    // lines; B and A are the heads of oxygen bands whose dips lie beside them: these only mark the pattern.
    // The weaker lettered lines (hydrogen's h and G', calcium's g, iron's e, d, c and E2, magnesium's b4,
    // oxygen's a) mark it too where they show: among the sun's crowd of dips they tell its pattern from a
    // chance one.
    lists.push_back({"sun",
                     "Sonnenlicht (Fraunhofer-Linien)",
                     LineKind::Absorption,
                     {{393.366, "K"},
                      {396.847, "H"},
                      {410.175, "h", false, true},
                      {422.673, "g", false, true},
                      {430.78, "G", false},
                      {434.047, "G'", false, true},
                      {438.355, "e", false, true},
                      {466.814, "d", false, true},
                      {486.134, "F"},
                      {495.761, "c", false, true},
                      {516.733, "b4", false, true},
                      {518.362, "b1", false},
                      {527.039, "E2", false, true},
                      {588.995, "D2"},
                      {589.592, "D1"},
                      {627.66, "a", false, true},
                      {656.281, "C"},
                      {686.719, "B", false},
                      {759.370, "A", false}}});

    lists.push_back({"h",
                     "Wasserstoff (Balmer-Serie)",
                     LineKind::Emission,
                     {{410.174, "H-δ"}, {434.047, "H-γ"}, {486.135, "H-β"}, {656.281, "H-α"}}});

    std::vector<KnownLine> neon;
    for (double wavelength :
         {585.249, 588.190, 594.483, 603.000, 607.434, 609.616, 614.306, 616.359, 621.728, 626.650, 630.479,
          633.443, 638.299, 640.225, 650.653, 653.288, 659.895, 667.828, 671.704, 692.947, 703.241})
        neon.push_back({wavelength, "Ne"});
    lists.push_back({"ne", "Neon", LineKind::Emission, neon});

    // Laser diodes differ from their nominal wavelength by a few nanometres: pattern only.
    std::vector<KnownLine> lasers;
    for (double wavelength : {405.0, 450.0, 520.0, 532.0, 635.0, 650.0})
        lasers.push_back({wavelength, "Laser", wavelength == 532.0});
    lists.push_back({"laser", "Gängige Laser", LineKind::Emission, lasers});
    return lists;
}

} // namespace

const std::vector<LineList>& BuiltInLineLists()
{
    static const std::vector<LineList> lists = makeLists();
    return lists;
}

const LineList* FindLineList(const std::string& key)
{
    for (const LineList& list : BuiltInLineLists())
        if (list.Key == key)
            return &list;
    return nullptr;
}

} // namespace fm
