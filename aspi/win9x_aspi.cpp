/*
 * Serves ASPI requests on Windows 9x, either through a device driver opened under one of two names
 * and driven with DeviceIoControl, or by forwarding them to the system's ASPI manager; start picks
 * the mode from the settings and from whether the driver opens, and must run before any send. In
 * driver mode, send refuses addresses missing from the device table, answers adapter inquiry and
 * device type itself, runs other SRBs synchronously, and posts execute and reset SRBs. A posted
 * SRB that takes a request slot goes out as the slot's copy with the slot's event. The completion
 * thread, or postToSystem when the manager answers at once, settles the slot under the slot mutex,
 * copying results back with the status last, then traces and notifies outside the lock.
 */
#include "aspi/win9x_aspi.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "aspi/aspi_srb.h"
#include "platform/devices/pyxa_apix_protocol.h"
#include "platform/devices/system_aspi_devices.h"
#include "platform/devices/system_aspi_srb_execution.h"
#include "platform/win/files.h"
#include "platform/win/interaction.h"
#include "platform/win/modules.h"
#include "platform/win/ioctl.h"
#include "platform/win/last_error.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"

namespace aspi {
namespace {

// Written, zero-padded, into HA_ManagerId of every adapter inquiry this mode answers itself.
constexpr char kManagerId[] = "PYXA ASPI32";
constexpr win::BYTE kInquiry = 0x12;
// Bit set in HA_Unique[2] when the adapter's first known device answers a real inquiry.
constexpr win::BYTE kResidualSupported = 0x02;

// A registry value's bytes (at most 256).
std::string readValue(win::HKEY key, const char* name) {
  win::BYTE data[256] = {};
  win::DWORD type = 0, size = sizeof(data);
  // A missing value or a failed query gives an empty string, which callers read as all defaults.
  if (win::RegQueryValueExA(key, name, nullptr, &type, data, &size) != win::ERROR_SUCCESS) return {};
  return std::string(reinterpret_cast<char*>(data), std::min<win::DWORD>(size, sizeof(data)));
}

// Zeroes the whole field, then copies at most size bytes; a text as long as the field or longer
// fills it with no terminating zero.
void fillText(win::BYTE* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, std::min(size, std::strlen(text)));
}

// Target and LUN of the SRBs that carry them.
bool deviceAddress(const win::SRB_Header& header, win::BYTE* target, win::BYTE* lun) {
  // Any other command returns false and leaves target and lun unwritten, so addressKnown refuses
  // it.
  switch (header.SRB_Cmd) {
    case win::SC_GET_DEV_TYPE: {
      auto& s = reinterpret_cast<const win::SRB_GDEVBlock&>(header);
      *target = s.SRB_Target, *lun = s.SRB_Lun;
      return true;
    }
    case win::SC_EXEC_SCSI_CMD: {
      auto& s = reinterpret_cast<const win::SRB_ExecSCSICmd&>(header);
      *target = s.SRB_Target, *lun = s.SRB_Lun;
      return true;
    }
    case win::SC_RESET_DEV: {
      auto& s = reinterpret_cast<const win::SRB_BusDeviceReset&>(header);
      *target = s.SRB_Target, *lun = s.SRB_Lun;
      return true;
    }
    case win::SC_GET_DISK_INFO: {
      auto& s = reinterpret_cast<const win::SRB_GetDiskInfo&>(header);
      *target = s.SRB_Target, *lun = s.SRB_Lun;
      return true;
    }
    default:
      return false;
  }
}

// The post field of the SRBs that are posted (SC_EXEC_SCSI_CMD, SC_RESET_DEV: both at byte 24).
win::DWORD& postField(void* srb) { return static_cast<win::SRB_ExecSCSICmd*>(srb)->SRB_PostProc; }

}  // namespace

// A missing key returns the defaults untouched: useSystemAspi false and the timeout as Settings9x
// starts it.
Settings9x ReadSettings9x() {
  Settings9x settings;
  win::HKEY key = nullptr;
  if (win::RegOpenKeyExA(win::HKEY_CURRENT_USER, kSettings9xKey, 0, win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return settings;
  std::string useSystem = readValue(key, "UseSystemASPI");
  // Any non-zero byte turns the mode on: 0x100 stored as a DWORD is the bytes 00 01 00 00, which
  // counts as set.
  settings.useSystemAspi = std::any_of(useSystem.begin(), useSystem.end(), [](char c) { return c != 0; });
  std::string timeout = readValue(key, "SCSI_Timeout");
  // Copies the value's leading bytes into the field; a value shorter than the field fills only its
  // low bytes.
  std::memcpy(&settings.scsiTimeout, timeout.data(), std::min(timeout.size(), sizeof(settings.scsiTimeout)));
  win::RegCloseKey(key);
  return settings;
}

namespace {
// Interval between wake-ups while the destructor waits for the completion thread to end.
constexpr win::DWORD kStopRetryMs = 100;
}  // namespace

Win9xAspi::~Win9xAspi() {
  // Set before the wake-up, so the completion thread returns at its next wake instead of finishing
  // a slot.
  stopping_ = true;
  if (completionThread_) {
    // The wake-up shares its event with slot 1, whose completion resets
    // it: a wake-up that a completion in hand swallows is given again.
    do win::SetEvent(slots_.events()[0]);
    while (win::WaitForSingleObject(completionThread_, kStopRetryMs) == win::WAIT_TIMEOUT);
    win::CloseHandle(completionThread_);
  }
  // The driver handle stays invalid when openDriver failed, so only an opened driver is closed.
  if (driver_ != win::INVALID_HANDLE_VALUE) win::CloseHandle(driver_);
  if (system_.module) win::FreeLibrary(system_.module);
}

// Returns false only when the slots or the completion thread cannot be made; a missing driver
// falls back to system mode and still returns true.
bool Win9xAspi::start() {
  if (!slots_.create()) return false;
  completionThread_ = win::CreateThread(nullptr, 0, &Win9xAspi::completionMain, this, 0, nullptr);
  if (!completionThread_) return false;
  // Completion runs at the highest thread priority, so a signalled slot is settled ahead of the
  // caller's own threads.
  win::SetThreadPriority(completionThread_, win::THREAD_PRIORITY_TIME_CRITICAL);
  settings_ = ReadSettings9x();
  systemMode_ = settings_.useSystemAspi;
  // The machine's driver and system manager are set up before the first look for them.
  devices::SetUpAspiDevices();
  // The system manager is loaded in both modes, because the device table is built with its send
  // and system mode forwards to it.
  system_.load();
  // Events reach the driver as their flat addresses: the machine's driver
  // shares this process's handles, so no ring-0 handle is made for them.
  if (!openDriver()) {
    win::MessageBoxA(nullptr, "Could not open driver. Trying system aspi.", "PyxaApix", win::MB_OK);
    // Falling back skips the owner mode, tracing, timeout and device table that follow, so the
    // table keeps its defaults.
    systemMode_ = true;
    return true;
  }
  if (!systemMode_) {
    // Owner mode is requested only when this layer serves SRBs through the driver itself.
    win::DWORD owner = 1;
    control(devices::kApixSetOwnerMode, &owner, sizeof(owner));
  }
  // Tracing starts only once the driver is open, so send and post read trace_.on() as a sign that
  // the driver is there.
  trace_.start(driver_);
  control(devices::kApixSetTimeout, &settings_.scsiTimeout, sizeof(settings_.scsiTimeout));
  win::DWORD first = 0;
  // A failed device-list request leaves first at 0, and the table is then built from that.
  if (!control(devices::kApixDeviceList, nullptr, 0, &first, sizeof(first))) first = 0;
  BuildDeviceTable9x(table_, first, system_.send);
  trace_.deviceTable(table_);
  return true;
}

bool Win9xAspi::openDriver() {
  // Tries the two device names in order and keeps the first handle that also answers the identify
  // request; a handle that does not is closed before the next name.
  for (const char* name : {devices::kPyxaCd95DeviceName, devices::kPyxaApixDeviceName}) {
    std::string path = std::string("\\\\.\\") + name;
    win::HANDLE handle =
        win::CreateFileA(path.c_str(), 0, 0, nullptr, win::OPEN_EXISTING, win::FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == win::INVALID_HANDLE_VALUE) continue;
    win::DWORD identity = 0, returned = 0;
    if (win::DeviceIoControl(handle, devices::kApixIdentify, nullptr, 0, &identity, sizeof(identity), &returned,
                             nullptr)) {
      driver_ = handle;
      return true;
    }
    win::CloseHandle(handle);
  }
  return false;
}

// True when the driver accepts the request; the returned byte count is discarded. The const_cast
// exists only because the call takes a non-const input pointer.
bool Win9xAspi::control(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize) {
  win::DWORD returned = 0;
  return win::DeviceIoControl(driver_, code, const_cast<void*>(in), inSize, out, outSize, &returned, nullptr) !=
         win::FALSE;
}

// Driver mode puts the status in the high byte and the adapter count, capped at 255, in the low
// byte: with SS_COMP as 0x01 and one adapter this is 0x0101.
win::DWORD Win9xAspi::supportInfo() const {
  if (systemMode_) return system_.supportInfo();
  return (win::DWORD{win::SS_COMP} << 8) | std::min<win::DWORD>(table_.adapterCount, 255);
}

win::DWORD Win9xAspi::dllVersion() const { return systemMode_ ? system_.dllVersion() : kScalinkDllVersion; }

bool Win9xAspi::addressKnown(const win::SRB_Header& header) const {
  // Adapter-wide commands check only the adapter number against the table's adapter count.
  if (header.SRB_Cmd == win::SC_HA_INQUIRY || header.SRB_Cmd == win::SC_ABORT_SRB)
    return header.SRB_HaId < table_.adapterCount;
  win::BYTE target = 0, lun = 0;
  // Device commands need a target and LUN that the table knows; any other command, such as 0x05,
  // is refused.
  return deviceAddress(header, &target, &lun) && FindDevice9x(table_, header.SRB_HaId, target, lun);
}

win::DWORD Win9xAspi::send(void* srb) {
  // A null SRB is answered with a status only, since there is nothing to write into.
  if (!srb) return win::SS_INVALID_SRB;
  auto& header = *static_cast<win::SRB_Header*>(srb);
  if (systemMode_) {
    // With the driver present, execute and reset SRBs go to the manager as a slot's copy, so their
    // completion is traced; everything else goes to it unchanged.
    if (trace_.on() && (header.SRB_Cmd == win::SC_EXEC_SCSI_CMD || header.SRB_Cmd == win::SC_RESET_DEV))
      return postToSystem(srb);
    return system_.send(srb);
  }
  if (!addressKnown(header)) {
    // The refusal is written into the SRB as well as returned, and the trace record takes at least
    // 8 bytes of the SRB.
    header.SRB_Status = win::SS_NO_DEVICE;
    trace_.record(devices::kTraceSrbRefused, nullptr, 0, srb, std::max<std::size_t>(win::SrbLength(header.SRB_Cmd), 8),
                  win::SS_NO_DEVICE);
    return win::SS_NO_DEVICE;
  }
  switch (header.SRB_Cmd) {
    case win::SC_EXEC_SCSI_CMD:
    case win::SC_RESET_DEV:
      return post(srb);
    case win::SC_HA_INQUIRY:
      return haInquiry(*static_cast<win::SRB_HAInquiry*>(srb));
    case win::SC_GET_DEV_TYPE:
      return getDevType(*static_cast<win::SRB_GDEVBlock*>(srb));
    default:
      // Remaining commands run synchronously through the driver, using their command's SRB length.
      return runSynchronously(srb, win::SrbLength(header.SRB_Cmd));
  }
}

// A posted SRB that takes a slot goes to the driver as the slot's private
// copy, and its results come back into the caller's SRB with the status
// last: a caller polling the status may reuse its SRB the moment it changes.
win::DWORD Win9xAspi::post(void* srb) {
  auto& header = *static_cast<win::SRB_Header*>(srb);
  std::size_t length = win::SrbLength(header.SRB_Cmd);
  // The sense area is cleared before the driver can see the SRB, so stale sense data never reads
  // as this command's.
  if (header.SRB_Cmd == win::SC_EXEC_SCSI_CMD) {
    auto* exec = static_cast<win::SRB_ExecSCSICmd*>(srb);
    std::memset(exec->SenseArea, 0, sizeof(exec->SenseArea));
  }
  devices::ApixSrbBlock block{};
  block.srbLength = static_cast<win::DWORD>(length);
  block.flags = header.SRB_Flags;
  void* sent = srb;
  int slot = 0;
  win::HANDLE event = nullptr;
  // A slot is taken for a posting routine, which the driver is never handed, and for every post
  // while tracing, so that each completion passes through settleSlot.
  if ((header.SRB_Flags & win::SRB_POSTING) || trace_.on()) {
    slot = slots_.take(srb);
    // take answers 0 when every slot is busy; the busy status goes into the caller's SRB and is
    // returned.
    if (slot == 0) return header.SRB_Status = win::SS_ASPI_IS_BUSY;
    RequestSlot& s = slots_.slot(slot);
    {
      // Address and copy are written under the same mutex that settleSlot holds, so the completion
      // thread never sees a half-filled slot.
      std::lock_guard lock(slots_.mutex());
      s.srbAddress = PointerToken(srb, length);
      std::memcpy(s.copy, srb, length);
    }
    sent = s.copy;
    event = s.event;
    block.event = HandleToken(event);
    // The driver gets event notification on the slot's event instead of the caller's posting flag;
    // the caller's own flags stay untouched and are used later to notify it.
    block.flags = (header.SRB_Flags & ~win::SRB_POSTING) | win::SRB_EVENT_NOTIFY;
    block.slot = static_cast<win::BYTE>(slot);
    // Pending is set before the trace record and the driver call, so a fast completion can only
    // overwrite it afterwards.
    header.SRB_Status = win::SS_PENDING;
  } else if (header.SRB_Flags & win::SRB_EVENT_NOTIFY) {
    // For event notification without a slot, the caller's post field holds its event token; the
    // event is reset first so an earlier signal cannot read as this completion.
    event = TokenHandle(postField(srb));
    if (event) win::ResetEvent(event);
    block.event = postField(srb);
  }
  block.srb = PointerToken(sent, length);
  trace_.record(devices::kTraceSrbPosted, event, slot, srb, length, header.SRB_Status);
  if (!control(devices::kApixPostSrb, &block, sizeof(block))) {
    // A refused INQUIRY reports SS_NO_DEVICE, as when probing an empty address; any other refused
    // SRB reports SS_ERR.
    bool inquiry = header.SRB_Cmd == win::SC_EXEC_SCSI_CMD &&
                   static_cast<win::SRB_ExecSCSICmd*>(srb)->CDBByte[0] == kInquiry;
    win::BYTE status = inquiry ? win::SS_NO_DEVICE : win::SS_ERR;
    if (slot) {
      std::lock_guard lock(slots_.mutex());
      // Clearing the slot's SRB releases it: settleSlot then finds no caller SRB to fill.
      slots_.slot(slot).srb = nullptr;
    }
    header.SRB_Status = status;
    trace_.record(devices::kTraceSrbRefused, event, slot, srb, length, status);
    return status;
  }
  // Taken: the SRB is the driver's (or the slot's) until it completes.
  return win::SS_PENDING;
}

win::DWORD Win9xAspi::postToSystem(void* srb) {
  auto& header = *static_cast<win::SRB_Header*>(srb);
  std::size_t length = win::SrbLength(header.SRB_Cmd);
  // Slots here are taken whatever the caller's flags, because every forwarded copy carries the
  // slot's event.
  int number = slots_.take(srb);
  if (number == 0) return header.SRB_Status = win::SS_ASPI_IS_BUSY;
  RequestSlot& slot = slots_.slot(number);
  std::uint32_t serial = 0;
  {
    std::lock_guard lock(slots_.mutex());
    // The serial is read with the slot so a later check can tell whether the slot was settled and
    // taken again meanwhile.
    serial = slot.serial;
    slot.srbAddress = PointerToken(srb, length);
    std::memcpy(slot.copy, srb, length);
    auto& copy = *reinterpret_cast<win::SRB_Header*>(slot.copy);
    copy.SRB_Flags = (copy.SRB_Flags & ~win::SRB_POSTING) | win::SRB_EVENT_NOTIFY;
    // The manager gets the copy with event notification on the slot event, so its completion wakes
    // the completion thread.
    postField(slot.copy) = HandleToken(slot.event);
  }
  header.SRB_Status = win::SS_PENDING;
  trace_.record(devices::kTraceSrbPosted, slot.event, number, srb, length, header.SRB_Status);
  win::DWORD answer = system_.send(slot.copy);
  // A pending answer leaves completion to the completion thread when the manager signals the slot
  // event.
  if ((answer & 0xFF) == win::SS_PENDING) return answer;
  // The manager has finished (or refused) the SRB already: the caller
  // takes the answer as final, so the slot is settled before it returns.
  // The caller hears of it as well when the manager signalled the copy.
  Settled settled;
  {
    std::lock_guard lock(slots_.mutex());
    if (slot.srb != srb || slot.serial != serial) return answer;  // the completion thread was quicker
    // Read before settleSlot resets the event: only a copy the manager actually signalled leads to
    // notifying the caller.
    bool signalled = win::WaitForSingleObject(slot.event, 0) == win::WAIT_OBJECT_0;
    // The manager's answer byte becomes the status of a copy still marked pending.
    settled = settleSlot(number, static_cast<win::BYTE>(answer));
    settled.notify = signalled;
  }
  finishSettled(number, settled);
  return answer;
}

win::DWORD Win9xAspi::haInquiry(win::SRB_HAInquiry& srb) {
  // send checked the adapter number through addressKnown before dispatching here, so it indexes
  // the table safely.
  win::BYTE adapter = srb.SRB_HaId;
  trace_.record(devices::kTraceSyncStarted, nullptr, 0, &srb, sizeof(srb), srb.SRB_Status);
  srb.HA_Count = static_cast<win::BYTE>(table_.adapterCount);
  srb.HA_SCSI_ID = table_.initiatorId[adapter];
  fillText(srb.HA_ManagerId, sizeof(srb.HA_ManagerId), kManagerId);
  fillText(srb.HA_Identifier, sizeof(srb.HA_Identifier), table_.adapters[adapter].driverName);
  std::memset(srb.HA_Unique, 0, sizeof(srb.HA_Unique));
  // Looks for the first device on this adapter whose record and physical record both resolve;
  // unresolvable or foreign entries are skipped.
  for (win::DWORD i = 0; i < table_.deviceCount && i < kMaxDevices9x; ++i) {
    const DeviceEntry9x& device = table_.devices[i];
    auto* record = static_cast<const devices::ApixDeviceRecord*>(
        TokenPointer(device.record, sizeof(devices::ApixDeviceRecord)));
    auto* physical = record ? static_cast<const devices::ApixDeviceRecord*>(
                                  TokenPointer(record->physical, sizeof(devices::ApixDeviceRecord)))
                            : nullptr;
    if (!physical || physical->hostAdapter != adapter) continue;
    // Bytes 4 to 7 of HA_Unique take that device's maximum transfer length.
    std::memcpy(srb.HA_Unique + 4, &physical->maxTransfer, sizeof(physical->maxTransfer));
    if (inquiry(device.adapter, device.target, device.lun, nullptr)) srb.HA_Unique[2] |= kResidualSupported;
    // Only the first matching device is considered; with none, bytes 4 to 7 and the residual bit
    // stay zero.
    break;
  }
  // Byte 3 is the table's target count for the adapter, which stays 0 when the table kept its
  // defaults.
  srb.HA_Unique[3] = table_.maxTargets[adapter];
  srb.SRB_Status = win::SS_COMP;
  trace_.record(devices::kTraceSyncFinished, nullptr, 0, &srb, sizeof(srb), srb.SRB_Status);
  return win::SS_COMP;
}

// Runs a synchronous INQUIRY through the driver and reports success only when the driver accepts
// it and the SRB ends with SS_COMP.
bool Win9xAspi::inquiry(win::BYTE adapter, win::BYTE target, win::BYTE lun, win::BYTE* firstByte) {
  win::BYTE answer[8] = {};
  win::SRB_ExecSCSICmd srb{};
  srb.SRB_Cmd = win::SC_EXEC_SCSI_CMD;
  srb.SRB_HaId = adapter;
  srb.SRB_Flags = win::SRB_DIR_IN;
  srb.SRB_Target = target;
  srb.SRB_Lun = lun;
  srb.SRB_BufLen = sizeof(answer);
  srb.SRB_BufPointer = PointerToken(answer, sizeof(answer));
  srb.SRB_SenseLen = sizeof(srb.SenseArea);
  srb.SRB_CDBLen = 6;
  // Asks for 4 bytes and places the LUN in the top three bits of byte 1: LUN 1 gives 0x20.
  const win::BYTE cdb[6] = {kInquiry, static_cast<win::BYTE>(lun << 5), 0, 0, 4, 0};
  std::memcpy(srb.CDBByte, cdb, sizeof(cdb));
  devices::ApixSrbBlock block{};
  block.srb = PointerToken(&srb, sizeof(srb));
  block.srbLength = sizeof(srb);
  block.flags = srb.SRB_Flags;
  bool ok = control(devices::kApixExecuteSrb, &block, sizeof(block)) && srb.SRB_Status == win::SS_COMP;
  // Both tokens are released whatever the outcome, so each inquiry leaves no token behind.
  ReleaseToken(block.srb);
  ReleaseToken(srb.SRB_BufPointer);
  // Written even on failure; with no data returned it is the buffer's initial 0.
  if (firstByte) *firstByte = answer[0];
  return ok;
}

// Always answers SS_COMP; a failed inquiry still yields type 0 from the zeroed buffer.
win::DWORD Win9xAspi::getDevType(win::SRB_GDEVBlock& srb) {
  trace_.record(devices::kTraceSyncStarted, nullptr, 0, &srb, sizeof(srb), srb.SRB_Status);
  win::BYTE type = 0;
  inquiry(srb.SRB_HaId, srb.SRB_Target, srb.SRB_Lun, &type);
  srb.SRB_DeviceType = type;
  srb.SRB_Status = win::SS_COMP;
  trace_.record(devices::kTraceSyncFinished, nullptr, 0, &srb, sizeof(srb), srb.SRB_Status);
  return win::SS_COMP;
}

win::DWORD Win9xAspi::runSynchronously(void* srb, std::size_t length) {
  auto& header = *static_cast<win::SRB_Header*>(srb);
  trace_.record(devices::kTraceSyncStarted, nullptr, 0, srb, length, header.SRB_Status);
  devices::ApixSrbBlock block{};
  block.srb = PointerToken(srb, length);
  block.srbLength = static_cast<win::DWORD>(length);
  block.flags = header.SRB_Flags;
  // Only a refused request overwrites the status; otherwise the status the driver left in the SRB
  // is returned.
  if (!control(devices::kApixExecuteSrb, &block, sizeof(block))) header.SRB_Status = win::SS_ERR;
  // None of these SRBs has a post field: the caller reads the status on return.
  trace_.record(devices::kTraceSyncFinished, nullptr, 0, srb, length, header.SRB_Status);
  return header.SRB_Status;
}

win::DWORD Win9xAspi::completionMain(void* self) {
  // Thread entry: runs the completion loop on the object passed to CreateThread.
  static_cast<Win9xAspi*>(self)->completeSlots();
  return 0;
}

void Win9xAspi::completeSlots() {
  for (;;) {
    // Waits for any slot event; event index 0 belongs to slot 1.
    win::DWORD fired = win::WaitForMultipleObjects(kRequestSlots, slots_.events(), win::FALSE, win::INFINITE);
    // Checked after every wake, so the destructor's signal ends the loop before any slot is
    // touched.
    if (stopping_) return;
    // Results outside the event range, such as a failed wait, are ignored and the wait restarts.
    if (fired >= win::WAIT_OBJECT_0 + kRequestSlots) continue;
    finishSlot(static_cast<int>(fired - win::WAIT_OBJECT_0) + 1);
  }
}

// With the slot mutex held: the results of the slot's copy go into the
// caller's SRB, the status last, and the slot is free again. `fallback`
// is the status for a copy that has none yet.
Win9xAspi::Settled Win9xAspi::settleSlot(int number, win::BYTE fallback) {
  RequestSlot& slot = slots_.slot(number);
  Settled settled;
  // The event is reset first, so finishSlot and postToSystem, which test it under this mutex,
  // cannot settle the same completion twice.
  win::ResetEvent(slot.event);
  settled.srb = slot.srb;
  // A free slot yields a Settled with no SRB and changes nothing else.
  if (!settled.srb) return settled;
  // The caller's SRB is still in flight: its own flags and post field decide how it is told.
  auto& header = *static_cast<win::SRB_Header*>(settled.srb);
  settled.length = win::SrbLength(header.SRB_Cmd);
  settled.flags = header.SRB_Flags;
  settled.post = postField(settled.srb);
  settled.address = slot.srbAddress;
  auto& copy = *reinterpret_cast<win::SRB_Header*>(slot.copy);
  settled.pending = copy.SRB_Status == win::SS_PENDING;
  // A copy still marked pending takes the fallback status, and settled.pending records that for
  // the trace.
  if (settled.pending) copy.SRB_Status = fallback;
  if (header.SRB_Cmd == win::SC_EXEC_SCSI_CMD) {
    auto& from = *reinterpret_cast<win::SRB_ExecSCSICmd*>(slot.copy);
    auto& to = *static_cast<win::SRB_ExecSCSICmd*>(settled.srb);
    to.SRB_BufLen = from.SRB_BufLen;
    to.SRB_HaStat = from.SRB_HaStat;
    to.SRB_TargStat = from.SRB_TargStat;
    std::memcpy(to.SenseArea, from.SenseArea, sizeof(to.SenseArea));
  } else {
    auto& from = *reinterpret_cast<win::SRB_BusDeviceReset*>(slot.copy);
    auto& to = *static_cast<win::SRB_BusDeviceReset*>(settled.srb);
    to.SRB_HaStat = from.SRB_HaStat;
    to.SRB_TargStat = from.SRB_TargStat;
  }
  // The finished copy is kept in settled, so tracing later needs neither the slot nor the caller's
  // SRB.
  std::memcpy(settled.finished, slot.copy, settled.length);
  // The status is stored last with release order: a caller polling it sees all the copied fields
  // before the change.
  std::atomic_ref<win::BYTE>(header.SRB_Status).store(copy.SRB_Status, std::memory_order_release);
  // From here the slot can be taken again.
  slot.srb = nullptr;
  return settled;
}

// Without the mutex: the trace and the caller's notification. Only the
// copy is read: the caller may have its SRB back already.
void Win9xAspi::finishSettled(int number, const Settled& settled) {
  win::HANDLE event = slots_.slot(number).event;
  // A copy that had no status of its own gets an extra trace record before the completion record.
  if (settled.pending)
    trace_.record(devices::kTraceSlotWithoutStatus, event, number, settled.address, settled.finished, settled.length,
                  win::SS_PENDING);
  win::BYTE status = reinterpret_cast<const win::SRB_Header*>(settled.finished)->SRB_Status;
  trace_.record(devices::kTraceSrbCompleted, event, number, settled.address, settled.finished, settled.length, status);
  // The caller is told through its own flags and post field, captured in settleSlot before its SRB
  // was released.
  if (settled.notify) devices::NotifySrbOwner(settled.flags, settled.post, settled.srb);
}

void Win9xAspi::finishSlot(int number) {
  Settled settled;
  {
    std::lock_guard lock(slots_.mutex());
    // A slot settled by its sender, and perhaps taken again, since the wait saw its event.
    if (win::WaitForSingleObject(slots_.slot(number).event, 0) != win::WAIT_OBJECT_0) return;
    // A copy the driver left pending is reported complete.
    settled = settleSlot(number, win::SS_COMP);
  }
  if (!settled.srb) {
    // The event fired for a slot with no SRB in it; this is only traced.
    trace_.record(devices::kTraceSlotWithoutSrb, slots_.slot(number).event, number, 0, nullptr, 0, 0);
    return;
  }
  finishSettled(number, settled);
}

}  // namespace aspi
