// How the frame routes commands and when it enables its own: the ranges
// that go to the library tree and the song list, the enable rules of the
// frame-, view- and application-level commands, what Add (1108) sends by
// the selected node, and the accelerator table.
#pragma once

#include <QKeySequence>
#include <array>

#include "music/ui/library_tree.h"

namespace virelo {

enum class CommandRoute { LibraryTree, SongList, Frame };
CommandRoute RouteOfCommand(int id);

// What the frame's enable rules look at.
struct FrameCommandState {
  bool playButtonEnabled = false;  // the library view's play button is not disabled
  bool navEnabled = false;         // set by the playback controller's panel refresh
  bool agentWindowExists = false;  // a top-level window of class "Virelo Agent"
  bool internetConnected = false;  // as the system reports it
};

// The enable rule of a frame-, view- or application-level command; true
// for the frame commands that are always enabled.
bool FrameCommandEnabled(int id, const FrameCommandState& state);

// The tree command Add (1108) sends for the selected node, 0 for none.
int AddCommandForNode(NodeRole role);

struct Accelerator {
  QKeyCombination keys;
  int command;
};
// Accelerator table 128.
const std::array<Accelerator, 10>& FrameAccelerators();

}  // namespace virelo
