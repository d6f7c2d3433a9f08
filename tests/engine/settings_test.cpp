// The settings file: a file that exists but cannot be read keeps the access-code gate locked
// (the default code is published), bad fields are named without their values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "core/log.h"
#include "core/settings.h"
#include "game/frame/scene_loaders.h"

namespace cw {
namespace {

struct SettingsTest : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("cw_settings_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    LogCapture logs;

    SettingsTest() {
        log::set_stdout_enabled(false);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~SettingsTest() override {
        log::set_stdout_enabled(true);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path write(const std::string& text) const {
        std::ofstream(dir / "settings.json", std::ios::binary) << text;
        return dir / "settings.json";
    }
};

// A stray comma fell back to the default code, which then opened the gate. Now no code opens it,
// neither the default nor the one the broken file holds; one line says so.
TEST_F(SettingsTest, AFileThatExistsButCannotBeReadLocksTheGate) {
    const std::filesystem::path file = dir / "settings.json";
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"stray comma", [&] { write(R"({"accessCode": "Eigener-Code",})"); }},
        {"a key twice", [&] { write(R"({"accessCode": "Eigener-Code", "accessCode": "Zweiter"})"); }},
        {"not an object", [&] { write(R"(["Eigener-Code"])"); }},
        {"folder", [&] { std::filesystem::create_directory(file); }},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"too large", [&] {
             write(R"({"accessCode": "Eigener-Code"})");
             std::filesystem::resize_file(file, 2u << 20);
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make();
        logs.clear();
        Settings s;
        EXPECT_FALSE(s.load(file));
        ASSERT_EQ(logs.lines().size(), 1u);
        EXPECT_NE(logs.lines()[0].text.find("; no access code is accepted"), std::string::npos) << logs.lines()[0].text;
        EXPECT_TRUE(s.gate_locked());
        for (const char* typed : {Settings::kDefaultAccessCode, "Eigener-Code", "Zweiter", ""})
            EXPECT_FALSE(access_code_matches(typed, s.access_code())) << typed;
        std::filesystem::remove_all(file);
    }

    // An access code that is no string locks the gate as well; the other fields still read.
    logs.clear();
    Settings wrong_type;
    EXPECT_FALSE(wrong_type.load(write(R"({"accessCode": 4078, "fixedTimestep": 0.01})")));
    EXPECT_TRUE(wrong_type.gate_locked());
    EXPECT_EQ(wrong_type.fixed_timestep(), 0.01f);
    EXPECT_TRUE(logs.contains("field \"accessCode\": expected a string; no access code is accepted"));

    // A missing file keeps the default, as documented; a readable file opens the gate again.
    logs.clear();
    Settings missing;
    EXPECT_FALSE(missing.load(dir / "fehlt.json"));
    EXPECT_TRUE(logs.contains("cannot be read: no such file; the defaults stay"));
    EXPECT_TRUE(access_code_matches(Settings::kDefaultAccessCode, missing.access_code()));
    EXPECT_TRUE(wrong_type.load(write(R"({"accessCode": "Neu"})")));
    EXPECT_TRUE(access_code_matches("Neu", wrong_type.access_code()));
}

// An unknown key is named, at most 40 bytes of it, and its value never.
TEST_F(SettingsTest, UnknownKeysAreNamedShortAndWithoutTheirValues) {
    const std::string key = std::string(40, 'K') + "zu-lang";
    Settings s;
    EXPECT_TRUE(s.load(write("{\"" + key + "\": \"Geheimer-Wert\", \"farbe\": 1}")));
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_NE(logs.lines()[0].text.find("unknown field \"" + std::string(40, 'K') + "...\"; ignored"), std::string::npos)
        << logs.lines()[0].text;
    EXPECT_NE(logs.lines()[1].text.find("unknown field \"farbe\"; ignored"), std::string::npos);
    for (const LogLine& l : logs.lines()) {
        EXPECT_EQ(l.text.find("zu-lang"), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find("Geheim"), std::string::npos) << l.text;
    }
}

// 1e-300 passed the old check (above 0), became 0 as a float and switched physics off.
TEST_F(SettingsTest, AFixedTimestepOutsideItsRangeIsReportedAndTheDefaultStays) {
    const std::pair<const char*, float> cases[] = {
        {"1e-300", 0.0f}, {"0", 0.0f},       {"-0.02", 0.0f},   {"0.0009", 0.0f}, {"0.11", 0.0f},
        {"1", 0.0f},      {"0.001", 0.001f}, {"0.01", 0.01f},   {"0.1", 0.1f},
    };
    for (auto [text, read] : cases) {
        SCOPED_TRACE(text);
        logs.clear();
        Settings s;
        const bool ok = s.load(write(std::string(R"({"fixedTimestep": )") + text + "}"));
        EXPECT_EQ(ok, read != 0.0f);
        EXPECT_EQ(s.fixed_timestep(), read != 0.0f ? read : 0.02f);
        EXPECT_EQ(logs.contains("field \"fixedTimestep\": expected seconds from 0.001 to 0.1"), read == 0.0f);
        EXPECT_FALSE(s.gate_locked()) << "a bad step leaves the code as read";
    }
}

} // namespace
} // namespace cw
