#include "aspi/scalink_layer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "aspi/aspi_srb.h"
#include "platform/win/interaction.h"
#include "platform/win/last_error.h"
#include "platform/win/machine.h"
#include "platform/win/system.h"

namespace aspi {
namespace {

[[noreturn]] void threadFailed() {
  char text[32];
  std::snprintf(text, sizeof(text), "error code %d", static_cast<int>(win::GetLastError()));
  win::MessageBoxA(nullptr, text, "Could not create ASPI I/O handler thread", win::MB_OK);
  std::exit(1);
}

}  // namespace

ScalinkLayer::ScalinkLayer() = default;
ScalinkLayer::~ScalinkLayer() = default;

void ScalinkLayer::initialise() {
  std::lock_guard lock(initMutex_);
  if (initialised_) return;
  win::OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof(version);
  win::GetVersionExA(&version);
  if (version.dwPlatformId == win::VER_PLATFORM_WIN32_NT) {
    nt_ = std::make_unique<NtAspi>();
    if (!nt_->start()) threadFailed();
  } else {
    win9x_ = std::make_unique<Win9xAspi>();
    if (!win9x_->start()) threadFailed();
  }
  initialised_ = true;
}

win::DWORD ScalinkLayer::GetASPI32SupportInfo() {
  initialise();
  return nt_ ? nt_->supportInfo() : win9x_->supportInfo();
}

win::DWORD ScalinkLayer::SendASPI32Command(void* srb) {
  if (!initialised_) return win::SS_NO_ASPI;
  return nt_ ? nt_->send(srb) : win9x_->send(srb);
}

win::DWORD ScalinkLayer::GetASPI32DLLVersion() {
  if (initialised_ && win9x_) return win9x_->dllVersion();
  return kScalinkDllVersion;
}

ScalinkLayer& ProcessLayer() {
  // A program runs on one machine for its life and so has one layer. A
  // process that selects another machine (a test taking a fresh one) gets a
  // new layer that maps that machine's devices; the one before is kept, as
  // the platform keeps the machine it replaced.
  static std::mutex& mutex = *new std::mutex;
  static std::vector<std::unique_ptr<ScalinkLayer>>& layers = *new std::vector<std::unique_ptr<ScalinkLayer>>;
  static unsigned generation = 0;
  std::lock_guard lock(mutex);
  if (layers.empty() || generation != win::MachineGeneration()) {
    layers.push_back(std::make_unique<ScalinkLayer>());
    generation = win::MachineGeneration();
  }
  return *layers.back();
}

}  // namespace aspi
