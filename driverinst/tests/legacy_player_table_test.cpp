/*
 * Checks the fixed legacy player table and two text helpers. One test pins the record layout at
 * compile time and walks every record for terminated fields, parseable unique GUIDs and fixed
 * vendor and model shapes; the other compares exact outputs of MakeScsiDeviceId and
 * TrimTrailingBlanks.
 */
#include "driverinst/legacy_player_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <string>

#include "driverinst/pellion_internal.h"
#include "platform/win/guid.h"

namespace {

using pellion::kLegacyPlayers;
using pellion::LegacyPlayerRecord;

// strnlen stops at the field's size, so an unterminated field reports that size and fails the
// ASSERT_LT below.
std::size_t fieldLength(const char* field, std::size_t size) { return strnlen(field, size); }

TEST(LegacyPlayerTable, ThirtyEightRecordsOfFixedFields) {
  // Offsets 0, 40, 80 and 90 give both GUID fields 40 bytes and vendor 10; 38 records in 38 × 102
  // bytes leave model 12.
  static_assert(offsetof(LegacyPlayerRecord, uninstallKey) == 0);
  static_assert(offsetof(LegacyPlayerRecord, classGuid) == 40);
  static_assert(offsetof(LegacyPlayerRecord, vendor) == 80);
  static_assert(offsetof(LegacyPlayerRecord, model) == 90);
  static_assert(sizeof(kLegacyPlayers) == 38 * 102);

  std::set<std::string> uninstallKeys, classGuids;
  for (std::size_t i = 0; i < pellion::kLegacyPlayerCount; ++i) {
    SCOPED_TRACE(i);
    const LegacyPlayerRecord& r = kLegacyPlayers[i];
    // Every field ends inside itself.
    ASSERT_LT(fieldLength(r.uninstallKey, sizeof r.uninstallKey), sizeof r.uninstallKey);
    ASSERT_LT(fieldLength(r.classGuid, sizeof r.classGuid), sizeof r.classGuid);
    ASSERT_LT(fieldLength(r.vendor, sizeof r.vendor), sizeof r.vendor);
    ASSERT_LT(fieldLength(r.model, sizeof r.model), sizeof r.model);

    win::GUID guid;
    EXPECT_TRUE(win::GuidFromString(r.classGuid, guid));
    EXPECT_TRUE(classGuids.insert(r.classGuid).second);
    // Only records before kFirstRecordWithoutUninstallKey need a parseable, unique uninstall key;
    // each later one holds the fixed string below.
    if (i < pellion::kFirstRecordWithoutUninstallKey) {
      EXPECT_TRUE(win::GuidFromString(r.uninstallKey, guid));
      EXPECT_TRUE(uninstallKeys.insert(r.uninstallKey).second);
    } else {
      EXPECT_STREQ(r.uninstallKey, "00000000-0000-0000-0000-000000000000");
    }
    EXPECT_EQ(std::strlen(r.vendor), 8u);
    EXPECT_EQ(std::string(r.vendor).find(' '), std::string::npos);
    std::size_t model = std::strlen(r.model);
    EXPECT_GE(model, 1u);
    EXPECT_LE(model, 11u);
    // The model names an enumerator: a plain key name.
    EXPECT_EQ(std::string(r.model).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  }
  EXPECT_EQ(uninstallKeys.count(pellion::kShellExtensionClsid) + classGuids.count(pellion::kShellExtensionClsid), 0u);
}

TEST(LegacyPlayerTable, ScsiIdsAndTrimmedTexts) {
  // Models are padded with '_' to 11 characters or cut there: "TK200" gains six underscores,
  // "ABCDEFGHIJKLMN" loses its last three.
  struct {
    const char* model;
    const char* id;
  } ids[] = {{"TK200", "TK200______"},
             {"KVRX3PLUS", "KVRX3PLUS__"},
             {"ABCDEFGHIJK", "ABCDEFGHIJK"},
             {"ABCDEFGHIJKLMN", "ABCDEFGHIJK"},
             {"", "___________"}};
  for (const auto& c : ids) {
    char out[12];
    // The 'x' fill exposes a missing terminator.
    std::memset(out, 'x', sizeof out);
    pellion::MakeScsiDeviceId(out, c.model);
    EXPECT_STREQ(out, c.id) << c.model;
  }
  // An all-blank text keeps one blank: "   " gives " ".
  struct {
    const char* text;
    const char* trimmed;
  } texts[] = {{"ORNEX   ", "ORNEX"}, {"KL570           ", "KL570"}, {"A B ", "A B"}, {"   ", " "}, {"", ""}};
  for (const auto& c : texts) {
    char buffer[32];
    std::strcpy(buffer, c.text);
    pellion::TrimTrailingBlanks(buffer);
    EXPECT_STREQ(buffer, c.trimmed) << '"' << c.text << '"';
  }
}

}  // namespace
