/*
 * Exercises the registry calls on a temporary machine that each test creates first. The tests
 * cover writes from two forked processes landing together, values of several types read back by
 * name, enumeration order, deletion rules under the default profile, and a "98" settings profile
 * that deletes whole trees. Calling SelectMachine(machine.folder()) after the writes makes the
 * following reads go through another machine object that loads the hive from its file, so they
 * check what was stored and not what one process kept in memory.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/testing/temp_machine.h"
#include "platform/win/registry.h"

namespace {

using namespace win;

// Two processes changing one hive at once: each change is made on the
// hive as the other left it, so both land.
TEST(Registry, ChangesOfTwoProcessesAtOnceAllLand) {
  kltest::TempMachine machine;
  // Writes 100 REG_DWORD values named prefix plus index, each holding its own index, and reports
  // false if any one of them failed.
  auto setValues = [](const char* prefix) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\VIRELO", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    bool ok = true;
    for (DWORD i = 0; i < 100; ++i) {
      std::string name = prefix + std::to_string(i);
      // The call stands before "&& ok" so it still runs after an earlier failure: all 100 writes
      // are tried, and ok only remembers whether one failed.
      ok = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&i), 4) == ERROR_SUCCESS && ok;
    }
    RegCloseKey(key);
    return ok;
  };
  // Both processes write the same key at once; this is the case where one could overwrite the
  // other's changes with a stale copy of the hive.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // ::_exit ends the child without running destructors or gtest's exit handling, so only the
  // parent tears down the machine; the status is 0 only if all 100 child writes succeeded.
  if (child == 0) ::_exit(setValues("child") ? 0 : 1);
  EXPECT_TRUE(setValues("parent"));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The check below needs all 200 names, child0 to child99 and parent0 to parent99, to be in the
  // hive on disk.
  win::SelectMachine(machine.folder());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\VIRELO", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const char* prefix : {"child", "parent"}) {
    for (DWORD i = 0; i < 100; ++i) {
      DWORD value = 0, size = 4;
      std::string name = prefix + std::to_string(i);
      EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                ERROR_SUCCESS)
          << name;
    }
  }
  RegCloseKey(key);
}

TEST(Registry, ValuesOfEveryKindSurviveAFreshReader) {
  kltest::TempMachine machine;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\VIRELO", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  // The temporary machine starts without this key, so the create must report a new key rather than
  // an opened one.
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // Holds a NUL, a newline, 0xFF and a double quote, all bytes that a text form of the hive has to
  // carry through unchanged.
  const BYTE blob[5] = {0, 1, '\n', 0xFF, '"'};
  DWORD number = 0x12345678;
  ASSERT_EQ(RegSetValueExA(key, "XDATA", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  // A null name sets the key's default value; the size 5 counts the terminating NUL of "text".
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5), ERROR_SUCCESS);
  RegCloseKey(key);

  // Another machine object reads the hive from its file.
  win::SelectMachine(machine.folder());
  // The path and the value name below are written in a different case from the writes, and the
  // lookups still succeed.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\virelo", 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE data[16];
  DWORD type = 0, size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "xdata", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(data, blob, 5), 0);
  // A 2-byte buffer cannot hold the 5-byte value, so the query fails with ERROR_MORE_DATA and sets
  // size to the 5 bytes needed.
  size = 2;
  EXPECT_EQ(RegQueryValueExA(key, "XDATA", nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  size = sizeof data;
  ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(std::memcmp(data, &number, 4), 0);
  size = sizeof data;
  // The empty name reaches the same default value that was set with a null name, and its stored
  // NUL lets EXPECT_STREQ compare it.
  ASSERT_EQ(RegQueryValueExA(key, "", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(data), "text");
  EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, &type, data, &size), ERROR_FILE_NOT_FOUND);

  char name[32];
  DWORD len = sizeof name;
  std::vector<std::string> names;
  // The comma expression resets len and size before every call, because each call overwrites them
  // with the lengths it returned; the loop stops at the first index that does not succeed.
  for (DWORD i = 0; len = sizeof name, size = sizeof data,
             RegEnumValueA(key, i, name, &len, nullptr, &type, data, &size) == ERROR_SUCCESS;
       ++i)
    names.push_back(name);
  // Values come back in the order they were written, under the case they were written with, and
  // the default value has an empty name.
  EXPECT_EQ(names, (std::vector<std::string>{"XDATA", "Count", ""}));
  EXPECT_EQ(RegDeleteValueA(key, "count"), ERROR_SUCCESS);
  // The first delete matches "Count" regardless of case; the second finds nothing left to delete.
  EXPECT_EQ(RegDeleteValueA(key, "count"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  // The key exists only under HKEY_CURRENT_USER, so looking for it under another root does not
  // find it.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\VIRELO", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, KeysEnumerateInOrderAndDeleteOnlyWhenEmptyOnNt) {
  kltest::TempMachine machine;
  HKEY key;
  // Creating the deep path also creates the parent keys "shell" and "open" on the way down.
  for (const char* sub : {"Virelo.Mp3File\\shell\\open\\command", "Virelo.Mp3File\\DefaultIcon", ".mp3"}) {
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, sub, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  std::vector<std::string> names;
  char name[64];
  DWORD len;
  for (DWORD i = 0; len = sizeof name, RegEnumKeyExA(HKEY_CLASSES_ROOT, i, name, &len, nullptr, nullptr, nullptr,
                                                     nullptr) == ERROR_SUCCESS;
       ++i)
    names.push_back(name);
  // Keys enumerate by name and not by creation: ".mp3" was created last yet comes first, since '.'
  // sorts before letters.
  EXPECT_EQ(names, (std::vector<std::string>{".mp3", "Virelo.Mp3File"}));
  // Under the default profile a key that still has subkeys cannot be deleted; the leaf key below
  // can, and only once.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Virelo.Mp3File\\shell"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Virelo.Mp3File\\shell\\open\\command"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Virelo.Mp3File\\shell\\open\\command"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Applications\\Virelo.exe"), ERROR_FILE_NOT_FOUND);
  // A subkey path that starts with a backslash is rejected as a bad path rather than treated as a
  // missing key.
  EXPECT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "\\bad", &key), ERROR_BAD_PATHNAME);
}

TEST(Registry, NinetyEightDeletesWholeTrees) {
  sim::MachineSpec spec;
  // The "98" settings change how RegDeleteKeyA behaves: deleting A also removes B and C beneath
  // it.
  spec.settings = *sim::SettingsForOs("98");
  kltest::TempMachine machine(spec);
  HKEY key;
  // The handle to C is kept open across the delete of its ancestor A.
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "A\\B\\C", &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "A"), ERROR_SUCCESS);
  // The open handle now names a deleted key.
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

}  // namespace
