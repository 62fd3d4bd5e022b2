/*
 * Table-driven tests of the frame's command rules. They check which commands a state enables,
 * which route each command number takes, which add command each tree node role sends, and which
 * keys the accelerator table binds. Each failing case prints its command number or role.
 */
#include "music/ui/frame_commands.h"

#include <gtest/gtest.h>

#include "music/ui/frame_ids.h"

namespace {

using namespace virelo;

TEST(FrameCommands, EnableRules) {
  // The default state disables the playing commands while the window commands stay enabled.
  FrameCommandState none;
  // The fields are set by position. The cases show that playable enables play, previous, next and
  // update, and that agentRunning disables run-agent.
  FrameCommandState playable{true, true, false, true};
  FrameCommandState agentRunning{false, false, true, false};
  struct Case {
    int id;
    FrameCommandState state;
    bool enabled;
  } cases[] = {
      {kPlayPauseCommand, none, false},       {kPlayPauseCommand, playable, true},
      {kMiniPlayId, playable, true},          {kPreviousCommand, none, false},
      {kPreviousCommand, playable, true},     {kNextCommand, none, false},
      {kNextCommand, playable, true},         {kMiniPreviousId, none, false},
      {kMiniNextId, playable, true},          {kRunAgentCommand, none, true},
      {kRunAgentCommand, agentRunning, false}, {kUpdateCommand, none, false},
      {kUpdateCommand, playable, true},       {kVolumeUpCommand, none, true},
      {kVolumeDownCommand, none, true},       {kSwitchModeCommand, none, true},
      {kRefreshCommand, none, true},          {kSettingsCommand, none, true},
      {kPlayerInformationCommand, none, true}, {kHelpCommand, none, true},
      {kAboutCommand, none, true},            {kExitCommand, none, true},
      {kMinimiseCommand, none, true},         {kMaximiseCommand, none, true},
      {kSwitchToMiniCommand, none, true},     {kAddCommand, none, true},
      {kShuffleCommand, none, true},          {kRepeatCommand, none, true},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameCommandEnabled(c.id, c.state), c.enabled) << c.id;
}

// The cases sit at the range edges. 32769 and 32811 fall to the frame, 32770 to 32798 go to the
// tree, 32799 to 32810 go to the song list, and 1107 and 57664 go to the frame.
TEST(FrameCommands, RangesGoToTheTreeAndTheSongList) {
  struct Case {
    int id;
    CommandRoute route;
  } cases[] = {
      {32769, CommandRoute::Frame},       {32770, CommandRoute::LibraryTree}, {32798, CommandRoute::LibraryTree},
      {32799, CommandRoute::SongList},    {32810, CommandRoute::SongList},    {32811, CommandRoute::Frame},
      {1107, CommandRoute::Frame},        {57664, CommandRoute::Frame},
  };
  for (const Case& c : cases) EXPECT_EQ(RouteOfCommand(c.id), c.route) << c.id;
}

// PC nodes send 32770, 32776 or 32779 and player nodes send 32786, 32788 or 32790. Groups,
// recordings, the CD, plain branches and no node give 0.
TEST(FrameCommands, AddSendsTheCommandThatFitsTheNode) {
  struct Case {
    NodeRole role;
    int command;
  } cases[] = {
      {NodeRole::PcRoot, 32770},          {NodeRole::PcAllSongs, 32770},     {NodeRole::PlayerRoot, 32786},
      {NodeRole::PlayerAllSongs, 32786},  {NodeRole::PcListsBranch, 32776},  {NodeRole::PlayerListsBranch, 32788},
      {NodeRole::PcUserList, 32779},      {NodeRole::PlayerUserList, 32790}, {NodeRole::PcGroup, 0},
      {NodeRole::PlayerRecordings, 0},    {NodeRole::CdRoot, 0},             {NodeRole::Branch, 0},
      {NodeRole::None, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AddCommandForNode(c.role), c.command) << static_cast<int>(c.role);
}

TEST(FrameCommands, AcceleratorTable) {
  std::map<int, QKeySequence> byCommand;
  // In the map a later binding for a command replaces an earlier one. at() throws for a command
  // without a binding, which fails the test.
  for (const Accelerator& a : FrameAccelerators()) byCommand[a.command] = QKeySequence(a.keys);
  EXPECT_EQ(byCommand.at(1108), QKeySequence("Ctrl+A"));
  EXPECT_EQ(byCommand.at(1107), QKeySequence("Ctrl+P"));
  EXPECT_EQ(byCommand.at(32816), QKeySequence("Ctrl+S"));
  EXPECT_EQ(byCommand.at(57664), QKeySequence("Ctrl+T"));
  EXPECT_EQ(byCommand.at(32813), QKeySequence("Ctrl+Down"));
  EXPECT_EQ(byCommand.at(32811), QKeySequence("F1"));
  EXPECT_EQ(byCommand.at(1111), QKeySequence("Ctrl+Left"));
  EXPECT_EQ(byCommand.at(1112), QKeySequence("Ctrl+Right"));
  EXPECT_EQ(byCommand.at(32812), QKeySequence("Ctrl+Up"));
  EXPECT_EQ(byCommand.at(32814), QKeySequence("Ctrl+Z"));
}

}  // namespace
