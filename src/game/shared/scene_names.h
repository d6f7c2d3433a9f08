// Every scene of the game by name, as scenes/NAME.json and build.json name them. Code that loads
// a scene names it through these; tests/game/scene_names_test.cpp checks the list against the
// scenes folder and the build order.
#pragma once

namespace cw::scene_names {

inline constexpr const char* kAccessCode = "Zugangscode";
inline constexpr const char* kMainMenu = "Hauptmenu";
inline constexpr const char* kLoading = "LoadingScene";     // in front of the district today
inline constexpr const char* kLoadingSC = "LoadingSceneSC"; // in front of the district tomorrow
inline constexpr const char* kDistrictToday = "IstZustand";
inline constexpr const char* kDistrictTomorrow = "SmartCity";
inline constexpr const char* kMallMenu = "HauptmenuMall_NEU";
inline constexpr const char* kMallToday = "MallScene";
inline constexpr const char* kMallTomorrow = "MallSceneFuture";
inline constexpr const char* kSuperBlockIntro = "SuperBlockIntro"; // capital B, as the primary button loads it
inline constexpr const char* kSuperblockIntro = "SuperblockIntro"; // lower-case b, the smart-living button's
inline constexpr const char* kSuperblockMeasures = "SuperblockMassnahmenInfo";

inline constexpr const char* kAll[] = {kAccessCode,      kMainMenu, kLoading,    kLoadingSC,
                                       kDistrictToday,   kDistrictTomorrow, kMallMenu, kMallToday,
                                       kMallTomorrow,    kSuperBlockIntro,  kSuperblockIntro,
                                       kSuperblockMeasures};

} // namespace cw::scene_names
