#include "toolkit/x11/x11_faces.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::x11 {
namespace {

namespace fs = std::filesystem;

// A pattern as fontconfig writes a matched face: colons, escapes, a file.
constexpr const char* kSansBold =
    "DejaVu Sans-13.675:style=Bold:weight=200:pixelsize=19:antialias=True:"
    "file=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf:index=0:charset=20-7e";

class StoredFacesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/ulmek-faces-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
        // Neither folder exists yet, as on a first start in a new account.
        path = (root / "cache" / "ulmekruler" / "faces").string();
    }
    void TearDown() override { fs::remove_all(root); }

    void WriteFile(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string ReadFile() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path root;
    std::string path;
};

TEST_F(StoredFacesTest, WhatOneStartStoresTheNextFinds) {
    {
        StoredFaces faces(path);
        EXPECT_TRUE(faces.Empty());
        faces.Put("Tahoma/-19/bold", kSansBold);
        faces.Save();
    }
    StoredFaces next(path);
    ASSERT_NE(next.Find("Tahoma/-19/bold"), nullptr);
    EXPECT_EQ(*next.Find("Tahoma/-19/bold"), kSansBold);
    EXPECT_EQ(next.Find("MS Sans Serif/-11/bold"), nullptr);
    // Private, as the XDG base directories ask of the folders they create.
    for (const fs::path& folder : {fs::path(path).parent_path(), root / "cache"}) {
        struct stat status {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    // Nothing is left beside it from writing it.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()),
                            fs::directory_iterator()),
              1);
}

TEST_F(StoredFacesTest, TheFileIsWrittenOnlyWhenAnEntryChanged) {
    WriteFile(std::string("Tahoma/-19/bold\t") + kSansBold + "\n");
    const auto written = fs::last_write_time(path);
    fs::last_write_time(path, written - std::chrono::hours(1));
    StoredFaces faces(path);
    faces.Put("Tahoma/-19/bold", kSansBold);
    faces.Save();
    EXPECT_EQ(fs::last_write_time(path), written - std::chrono::hours(1));
    faces.Put("Tahoma/-19/bold", std::string(kSansBold) + ":embolden=True");
    faces.Save();
    EXPECT_EQ(*StoredFaces(path).Find("Tahoma/-19/bold"),
              std::string(kSansBold) + ":embolden=True");
}

// What stands in the file was written by someone, not necessarily us: the
// lines that are not ours are read as nothing, and the rest still count.
TEST_F(StoredFacesTest, LinesThatAreNotEntriesAreSkipped) {
    const struct {
        const char* what;
        std::string line;
    } rows[] = {
        {"no tab", "Tahoma/-19/bold DejaVu Sans\n"},
        {"no key", std::string("\t") + kSansBold + "\n"},
        {"no pattern", "Tahoma/-19/bold\t\n"},
        {"a second tab", "Tahoma/-19/bold\tDejaVu\tSans\n"},
        {"a carriage return", "Tahoma/-19/bold\tDejaVu Sans\r\n"},
        {"overlong", "Tahoma/-19/bold\t" + std::string(20000, 'x') + "\n"},
        {"a last line cut short", std::string("Tahoma/-19/bold\t") + kSansBold},
    };
    for (const auto& row : rows) {
        WriteFile(std::string("MS Sans Serif/-11/bold\t") + kSansBold + "\n" + row.line);
        StoredFaces faces(path);
        EXPECT_EQ(faces.Find("Tahoma/-19/bold"), nullptr) << row.what;
        EXPECT_NE(faces.Find("MS Sans Serif/-11/bold"), nullptr) << row.what;
    }
}

TEST_F(StoredFacesTest, WhatCannotBeReadIsAnEmptyStoreAndNeverAWait) {
    // No file, a folder, a pipe nobody writes to, a file far larger than
    // any we write: each is nothing stored, at once.
    EXPECT_TRUE(StoredFaces(path).Empty()) << "no file";
    fs::create_directories(path);
    EXPECT_TRUE(StoredFaces(path).Empty()) << "a folder";
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(StoredFaces(path).Empty()) << "a pipe";
    fs::remove(path);
    std::string large;
    while (large.size() < 1024 * 1024)
        large += std::string("Tahoma/-19/bold\t") + kSansBold + "\n";
    WriteFile(large);
    EXPECT_TRUE(StoredFaces(path).Empty()) << "a large file";
}

TEST_F(StoredFacesTest, AStoreThatCannotBeWrittenLeavesTheStartAlone) {
    // The cache's place is a file: no folder can be made there.
    std::ofstream(root / "cache") << "not a folder";
    StoredFaces faces(path);
    faces.Put("Tahoma/-19/bold", kSansBold);
    faces.Save();
    EXPECT_FALSE(fs::exists(path));
    // An entry that could not be read back whole is not taken.
    faces.Put("Tahoma\n/-19/bold", kSansBold);
    EXPECT_EQ(faces.Find("Tahoma\n/-19/bold"), nullptr);
    // Nothing at all without a path.
    StoredFaces nowhere("");
    nowhere.Put("Tahoma/-19/bold", kSansBold);
    nowhere.Save();
    EXPECT_NE(nowhere.Find("Tahoma/-19/bold"), nullptr);
}

TEST(StoredFacesPathTest, TheUsersCacheFolder) {
    const char* savedCache = std::getenv("XDG_CACHE_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string cache = savedCache ? savedCache : "", home = savedHome ? savedHome : "";
    const struct {
        const char* cache;
        const char* home;
        std::string expected;
    } rows[] = {
        {"/c", "/h", "/c/ulmekruler/faces"},
        {nullptr, "/h", "/h/.cache/ulmekruler/faces"},
        // XDG variables count only when absolute: a relative one is ignored.
        {"relative", "/h", "/h/.cache/ulmekruler/faces"},
        {"", "/h", "/h/.cache/ulmekruler/faces"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& row : rows) {
        row.cache ? setenv("XDG_CACHE_HOME", row.cache, 1) : unsetenv("XDG_CACHE_HOME");
        row.home ? setenv("HOME", row.home, 1) : unsetenv("HOME");
        EXPECT_EQ(StoredFaces::DefaultPath(), row.expected)
            << (row.cache ? row.cache : "(unset)") << ", " << (row.home ? row.home : "(unset)");
    }
    savedCache ? setenv("XDG_CACHE_HOME", cache.c_str(), 1) : unsetenv("XDG_CACHE_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

} // namespace
} // namespace tk::x11
