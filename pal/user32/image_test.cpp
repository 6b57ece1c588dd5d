// LoadImageW and DestroyIcon: icons of a module as handles.

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Loads icons from a resource DLL through LoadImageW and checks when the same handle comes back,
// when a new one does, and what DestroyIcon leaves behind. The fixture opens the module before
// each test and frees it afterwards, so the icon handles are used only while the module is loaded.
class LoadImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opened as a data file, the DLL gives its resources without its code being run.
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
  }
  void TearDown() override { FreeLibrary(m_module); }
  HMODULE m_module = nullptr;
};

TEST_F(LoadImageTest, SharedIconsKeepTheirHandleAndOwnOnesAreDestroyed) {
  HANDLE shared = LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_ICON, 0, 0, LR_SHARED), shared);
  HANDLE own = LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_ICON, 16, 16, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared);
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(own)));
  SetLastError(0);
  // The handle went with the first call, so a second one must fail and set the error cleared
  // above.
  EXPECT_FALSE(DestroyIcon(static_cast<HICON>(own)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A shared icon lives with its module: destroying it changes nothing.
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(shared)));
  EXPECT_EQ(LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_ICON, 0, 0, LR_SHARED), shared);
}

TEST_F(LoadImageTest, OwnIconsAreCountedUntilDestroyed) {
  // Counts are compared with this starting value, so icons left by earlier tests do not matter.
  const size_t before = pal::LiveOwnIconCount();
  HANDLE shared = LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(pal::LiveOwnIconCount(), before);
  HANDLE own = LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_ICON, 16, 16, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(pal::LiveOwnIconCount(), before + 1);
  EXPECT_TRUE(DestroyIcon(static_cast<HICON>(own)));
  EXPECT_EQ(pal::LiveOwnIconCount(), before);
}

TEST_F(LoadImageTest, AMissingIconOrAnotherKindOfImageGivesNone) {
  SetLastError(0);
  EXPECT_EQ(LoadImageW(m_module, MAKEINTRESOURCEW(7019), IMAGE_ICON, 0, 0, LR_SHARED), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  SetLastError(0);
  // 7018 exists as an icon, but a resource is looked up within its type, so the bitmap search
  // finds nothing.
  EXPECT_EQ(LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_BITMAP, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(LoadImageW(m_module, MAKEINTRESOURCEW(7018), IMAGE_CURSOR, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
