/*
 * Tests the simulated file layer: creating, reading and seeking files, dispositions and errors,
 * attributes, copying and moving, folder listings, and drive capacity. Each test builds its own
 * kltest::TempMachine, so no file carries over from one test to the next. Most files are written
 * through writeWhole, so each test reaches the file layer only through the Windows calls
 * themselves, apart from the machine's own readFile and exists checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "platform/testing/temp_machine.h"
#include "platform/win/files.h"
#include "platform/win/last_error.h"
#include "platform/win/volumes.h"

namespace {

using namespace win;

// Opens with share mode 0 and the given disposition and attributes, then writes every byte. It
// returns true only when the open succeeds and the write reports all bytes done. The handle is
// closed even when the write fails. After a failed open nothing else runs, so the caller's
// GetLastError still holds CreateFileA's error.
bool writeWhole(const char* path, const std::string& bytes, DWORD disposition = CREATE_ALWAYS, DWORD attrs = 0) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, disposition, attrs, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD done = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size();
  CloseHandle(h);
  return ok;
}

TEST(Files, CreateReadSeekAndSize) {
  kltest::TempMachine machine;
  ASSERT_TRUE(writeWhole("C:\\a.bin", "0123456789"));
  // The name differs in case from the one written, and still opens the same file.
  HANDLE h = CreateFileA("c:\\A.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 10u);
  // Seeking 3 back from the end of a 10-byte file lands at offset 7.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
  char buf[8] = {};
  DWORD got = 0;
  // Only 3 of the 8 bytes asked for remain. buf was zero-filled, so the string comparison below
  // stops after "789".
  EXPECT_TRUE(ReadFile(h, buf, 8, &got, nullptr));
  EXPECT_EQ(got, 3u);
  EXPECT_STREQ(buf, "789");
  // A second writer is refused while the first shares only reading.
  EXPECT_EQ(CreateFileA("C:\\a.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_TRUE(CloseHandle(h));
  // Closing a handle a second time fails, because the first close ended it.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Files, DispositionsAndErrors) {
  kltest::TempMachine machine;
  EXPECT_EQ(CreateFileA("C:\\missing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing parent folder gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(CreateFileA("C:\\no\\such\\f", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(writeWhole("C:\\f", "x", CREATE_NEW));
  EXPECT_FALSE(writeWhole("C:\\f", "x", CREATE_NEW));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  std::string folder = "C:\\" + std::string(200, 'd');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  // 3 for "C:\" plus 200, plus 1 for the separator, plus 56 makes 260 characters, which is
  // refused. The 259-character prefix below is accepted.
  std::string longName = folder + "\\" + std::string(56, 'n');  // 260 characters
  EXPECT_FALSE(writeWhole(longName.c_str(), "x"));
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
  EXPECT_TRUE(writeWhole(longName.substr(0, 259).c_str(), "x"));
}

TEST(Files, AttributesPersistAndGuardTheFile) {
  kltest::TempMachine machine;
  ASSERT_TRUE(writeWhole("C:\\plain", "x"));
  // A newly created file carries the archive attribute.
  EXPECT_EQ(GetFileAttributesA("C:\\plain"), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributesA("C:\\plain", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesA("C:\\PLAIN"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // Overwriting a hidden or system file asks for the same attributes.
  EXPECT_FALSE(writeWhole("C:\\plain", "y"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(writeWhole("C:\\plain", "y", CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(SetFileAttributesA("C:\\plain", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\plain"), FILE_ATTRIBUTE_NORMAL);

  // A read-only file can be neither deleted nor opened for writing until the attribute is cleared.
  ASSERT_TRUE(SetFileAttributesA("C:\\plain", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA("C:\\plain"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(writeWhole("C:\\plain", "z", OPEN_EXISTING));
  ASSERT_TRUE(SetFileAttributesA("C:\\plain", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\plain"));
  EXPECT_EQ(GetFileAttributesA("C:\\plain"), INVALID_FILE_ATTRIBUTES);

  ASSERT_TRUE(CreateDirectoryA("C:\\Folder", nullptr));
  EXPECT_EQ(GetFileAttributesA("C:\\Folder"), FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(SetFileAttributesA("C:\\Folder", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(GetFileAttributesA("C:\\Folder"),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // Folder names also match without regard to case, so "folder" collides with "Folder".
  EXPECT_FALSE(CreateDirectoryA("C:\\folder", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(Files, CopyMoveAndRemove) {
  kltest::TempMachine machine;
  ASSERT_TRUE(writeWhole("C:\\src.mp3", "music", CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(CopyFileA("C:\\src.mp3", "C:\\dst.mp3", TRUE));
  EXPECT_EQ(machine.readFile("C:\\dst.mp3"), "music");
  // The copy keeps the source's hidden attribute and gains the archive attribute.
  EXPECT_EQ(GetFileAttributesA("C:\\dst.mp3"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(CopyFileA("C:\\src.mp3", "C:\\dst.mp3", TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFileA("C:\\gone.mp3", "C:\\x.mp3", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // Without MOVEFILE_REPLACE_EXISTING an existing target is refused, with ERROR_ALREADY_EXISTS
  // here where CopyFileA gave ERROR_FILE_EXISTS.
  EXPECT_FALSE(MoveFileA("C:\\src.mp3", "C:\\dst.mp3"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(writeWhole("C:\\new.mp3", "fresh"));
  ASSERT_TRUE(MoveFileExA("C:\\new.mp3", "C:\\dst.mp3", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(machine.readFile("C:\\dst.mp3"), "fresh");
  EXPECT_FALSE(machine.exists("C:\\new.mp3"));

  ASSERT_TRUE(CreateDirectoryA("C:\\d", nullptr));
  ASSERT_TRUE(writeWhole("C:\\d\\f", "x"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\d"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  ASSERT_TRUE(DeleteFileA("C:\\d\\f"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\d"));
}

TEST(FindFiles, ListsDotsFirstOutsideTheRootAndMatchesPatterns) {
  kltest::TempMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\Music", nullptr));
  for (const char* name : {"C:\\Music\\a.MP3", "C:\\Music\\b.mp3", "C:\\Music\\c.wav", "C:\\Music\\noext"})
    ASSERT_TRUE(writeWhole(name, "x"));
  // Collects names until FindNextFileA fails, which must then report ERROR_NO_MORE_FILES. When
  // FindFirstFileA fails, it returns an empty list and leaves that call's error for the caller to
  // check.
  auto list = [](const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern, &d);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return names;
  };
  // By name without regard to case, as NTFS lists a folder.
  EXPECT_EQ(list("C:\\Music\\*.*"), (std::vector<std::string>{".", "..", "a.MP3", "b.mp3", "c.wav", "noext"}));
  EXPECT_EQ(list("C:\\music\\*.mp3"), (std::vector<std::string>{"a.MP3", "b.mp3"}));
  // "?" stands for exactly one character.
  EXPECT_EQ(list("C:\\Music\\?.wav"), std::vector<std::string>{"c.wav"});
  // The root lists no "." or ".." entries.
  std::vector<std::string> root = list("C:\\*.*");
  EXPECT_EQ(root, std::vector<std::string>{"Music"});
  EXPECT_TRUE(list("C:\\Music\\*.ogg").empty());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Whatever order the host's file system keeps them in.
TEST(FindFiles, ListsAFolderInNameOrder) {
  kltest::TempMachine machine;
  ASSERT_TRUE(CreateDirectoryA("C:\\Album", nullptr));
  for (const char* name : {"C:\\Album\\02 b.mp3", "C:\\Album\\10 j.mp3", "C:\\Album\\01 A.mp3",
                           "C:\\Album\\03 c.mp3", "C:\\Album\\01 a2.mp3"})
    ASSERT_TRUE(writeWhole(name, "x"));
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\Album\\*.mp3", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do names.push_back(d.cFileName);
  while (FindNextFileA(h, &d));
  FindClose(h);
  // The comparison ignores case, so "01 A.mp3" and "01 a2.mp3" first differ at '.' (0x2E) against
  // '2' (0x32), which puts "01 A.mp3" first.
  EXPECT_EQ(names, (std::vector<std::string>{"01 A.mp3", "01 a2.mp3", "02 b.mp3", "03 c.mp3", "10 j.mp3"}));
}

TEST(Volumes, SimulatedCapacityBoundsFreeSpaceAndWrites) {
  sim::MachineSpec spec;
  // Adds a removable drive E with a capacity of 64 clusters of 4096 bytes.
  spec.drives.push_back(sim::DriveSpec{'E', DRIVE_REMOVABLE, 64 * 4096, ""});
  kltest::TempMachine machine(spec);
  // Bit 2 stands for drive C and bit 4 for drive E.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4));
  EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_REMOVABLE);
  EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(GetDriveTypeA("F:\\"), DRIVE_NO_ROOT_DIR);
  DWORD spc, bps, freeClusters, total;
  ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &spc, &bps, &freeClusters, &total));
  EXPECT_EQ(spc * bps, 4096u);
  EXPECT_EQ(total, 64u);
  EXPECT_EQ(freeClusters, 64u);
  // 4097 bytes need a second 4096-byte cluster, which leaves 62 of the 64 free.
  ASSERT_TRUE(writeWhole("E:\\one", std::string(4097, 'x')));  // two clusters
  ASSERT_TRUE(GetDiskFreeSpaceA("E:\\", &spc, &bps, &freeClusters, &total));
  EXPECT_EQ(freeClusters, 62u);
  // 63 clusters do not fit in the 62 that are free. Exactly 62 fit, and after that no cluster is
  // left for the two-cluster copy.
  EXPECT_FALSE(writeWhole("E:\\big", std::string(63 * 4096, 'x')));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  ASSERT_TRUE(writeWhole("E:\\big", std::string(62 * 4096, 'x')));
  EXPECT_FALSE(CopyFileA("E:\\one", "E:\\more", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  // Drive F does not exist, so its free space cannot be read.
  EXPECT_FALSE(GetDiskFreeSpaceA("F:\\", &spc, &bps, &freeClusters, &total));
}

}  // namespace
