// The DLL's version resource as Windows reads it for the file's properties:
// the fixed numbers and the texts, all from the project's one version.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Each test gets its own copy of the resource block in `data`, filled by SetUp. VerQueryValueA
// hands back pointers into that block, so `data` must not be resized while one is in use.
class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(VORLIX_LIBRARY_PATH, &handle);
        // A fatal failure in SetUp makes the test framework skip the test body, so no query runs
        // on an empty block.
        ASSERT_NE(size, 0u) << "no version resource in " << VORLIX_LIBRARY_PATH;
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(VORLIX_LIBRARY_PATH, 0, size, data.data()));
    }

    // A text of the U.S. English, Unicode table; empty when missing.
    std::string text(const char* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
        // The returned string is a copy, so it doesn't depend on `data` afterwards. A missing text
        // comes back empty and fails the comparisons below.
        if (!VerQueryValueA(data.data(), key.c_str(), &value, &length) || length == 0) return "";
        return std::string(static_cast<const char*>(value));
    }

    std::vector<char> data;
};

TEST_F(VersionResource, FixedNumbersAreTheProjectVersion) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(info->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info->dwFileType, static_cast<DWORD>(VFT_DLL));
    // Each DWORD packs two 16-bit parts, the higher one first: 0x00010002 and 0x00030000 give
    // "1.2.3". The fourth part is left out of the string and must be zero by itself.
    const std::string numbers = std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(info->dwFileVersionLS));
    EXPECT_EQ(numbers, VORLIX_VERSION);
    EXPECT_EQ(LOWORD(info->dwFileVersionLS), 0u);
    EXPECT_EQ(info->dwProductVersionMS, info->dwFileVersionMS);
    EXPECT_EQ(info->dwProductVersionLS, info->dwFileVersionLS);
}

TEST_F(VersionResource, TextsNameTheProductAndVersion) {
    EXPECT_EQ(text("FileVersion"), VORLIX_VERSION);
    EXPECT_EQ(text("ProductVersion"), VORLIX_VERSION);
    EXPECT_EQ(text("ProductName"), "Vorlix");
    EXPECT_EQ(text("OriginalFilename"), "vorlix.dll");
    // Only a fragment is required here, so the wording around it can change.
    EXPECT_NE(text("FileDescription").find("saturator"), std::string::npos) << text("FileDescription");
    EXPECT_NE(text("LegalCopyright").find("The Vorlix authors"), std::string::npos) << text("LegalCopyright");
}

}  // namespace
