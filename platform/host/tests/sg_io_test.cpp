// The host's SCSI path: IOCTL_SCSI_PASS_THROUGH on a disk handle carried
// by SG_IO, over a stand-in for the kernel's ioctl; one descriptor per
// handle; the kernel's refusals as the errors that mean the same; the lock
// and dismount over stand-ins for open and umount.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/devices/disk_handle.h"
#include "platform/host/sg_io_target.h"
#include "platform/testing/temp_machine.h"
#include "platform/win/files.h"
#include "platform/win/ioctl.h"
#include "platform/win/last_error.h"

namespace {

// What the fake kernel saw and what it answers.
struct FakeKernel {
  // The last SG_IO request as the fake saw it: command bytes, direction, transfer length and, for
  // data out, the bytes sent.
  std::vector<std::uint8_t> cdb;
  int direction = 0;
  unsigned length = 0;
  std::vector<std::uint8_t> sent;
  // The answer (by opcode, else data).
  std::map<std::uint8_t, std::vector<std::uint8_t>> byOpcode;
  // Copied into the buffer for data-in commands whose opcode has no entry in byOpcode, cut to the
  // transfer length.
  std::vector<std::uint8_t> data;
  // status, sense and hostStatus go back in every header; result is SG_IO's return value, and only
  // a negative result sets errno to sgErrno.
  unsigned char status = 0;
  std::vector<std::uint8_t> sense;
  unsigned short hostStatus = 0;
  int result = 0;
  int sgErrno = 0;
  // The time-out of the last call as the header carried it, in milliseconds.
  unsigned timeout = 0;
  // Each open, mount and unmount is logged as a string so tests can compare order and arguments;
  // an open with O_EXCL is logged with " excl".
  std::vector<std::string> opens, unmounts, mounts;
  int closes = 0;
  int rereads = 0;
  // Nonzero makes that call fail with this errno; zero lets it succeed.
  int mountErrno = 0;
  int unmountErrno = 0;
  int openErrno = 0;
  bool writeProtected = false;  // an open for writing is EROFS
  int blockReadOnly = 0;        // what BLKROGET says

  // Each lambda reads and writes this FakeKernel's fields through the captured this, so the target
  // sees exactly what the test set.
  host::HostDiskCalls calls() {
    host::HostDiskCalls c;
    c.sgIo = [this](int, sg_io_hdr_t* h) {
      // The target must mark the header as an SG_IO v3 request.
      EXPECT_EQ(h->interface_id, 'S');
      timeout = h->timeout;
      cdb.assign(h->cmdp, h->cmdp + h->cmd_len);
      direction = h->dxfer_direction;
      length = h->dxfer_len;
      auto* buffer = static_cast<std::uint8_t*>(h->dxferp);
      if (direction == SG_DXFER_TO_DEV) sent.assign(buffer, buffer + length);
      if (direction == SG_DXFER_FROM_DEV) {
        // Answers are looked up by the command's first byte, so READ CAPACITY and READ(10) can get
        // different replies while other commands get data.
        const std::vector<std::uint8_t>& answer = byOpcode.count(cdb[0]) ? byOpcode[cdb[0]] : data;
        std::size_t n = std::min<std::size_t>(answer.size(), length);
        if (n) std::memcpy(buffer, answer.data(), n);
        // resid is what was asked but not given: 36 bytes against a 96-byte request leave 60, from
        // which the target reports 36 transferred.
        h->resid = static_cast<int>(length - n);
      }
      h->status = status;
      h->host_status = hostStatus;
      // Sense is cut to the room the caller allowed, and sb_len_wr says how much was written.
      std::size_t s = std::min<std::size_t>(sense.size(), h->mx_sb_len);
      if (s) std::memcpy(h->sbp, sense.data(), s);
      h->sb_len_wr = static_cast<unsigned char>(s);
      if (result < 0) errno = sgErrno;
      return result;
    };
    c.open = [this](const std::string& node, int flags) {
      opens.push_back(node + ((flags & O_EXCL) ? " excl" : ""));
      // Only the access mode decides write protection, so a read-only open passes even on a
      // protected medium.
      if (openErrno || (writeProtected && (flags & O_ACCMODE) != O_RDONLY)) {
        errno = openErrno ? openErrno : EROFS;
        return -1;
      }
      // A real descriptor on /dev/null, so the close call has something to close.
      return ::open("/dev/null", O_RDWR | O_CLOEXEC);
    };
    c.close = [this](int fd) {
      ++closes;
      return ::close(fd);
    };
    c.rereadPartitions = [this](int) {
      ++rereads;
      return 0;
    };
    c.readOnly = [this](int) { return blockReadOnly; };
    c.mount = [this](const std::string& source, const std::string& target, const std::string& type, unsigned long,
                     const std::string& data) {
      mounts.push_back(source + " " + target + " " + type + " " + data);
      if (mountErrno) {
        errno = mountErrno;
        return -1;
      }
      return 0;
    };
    c.udisks2 = [] { return false; };
    c.unmount = [this](const std::string& point) {
      unmounts.push_back(point);
      if (unmountErrno) {
        errno = unmountErrno;
        return -1;
      }
      return 0;
    };
    return c;
  }
};

// Each test starts with a target for /dev/sdq whose one partition is mounted at /media/u/KL570,
// and a Windows handle over it registered in SetUp.
class HostPassThrough : public ::testing::Test {
 protected:
  kltest::TempMachine machine;
  FakeKernel kernel;
  std::shared_ptr<host::SgIoTarget> target = std::make_shared<host::SgIoTarget>(
      "/dev/sdq",
      std::vector<host::MountEntry>{{"/dev/sdq1", "/media/u/KL570", "8:1", "vfat", "rw,nosuid", "rw,uid=1000"}},
      kernel.calls());
  win::HANDLE handle = nullptr;

  // A fresh handle over the fixture's target with drive letter F each call; openError can be read
  // right after construction.
  std::shared_ptr<devices::DiskHandle> diskHandle() {
    devices::AttachedTarget t;
    t.port = 2;
    t.target = 0;
    t.driveLetter = 'F';
    t.device = target;
    return std::make_shared<devices::DiskHandle>(t, true, win::GENERIC_READ | win::GENERIC_WRITE, 0);
  }
  void SetUp() override { handle = win::RegisterHandle(diskHandle()); }
  // Tests that close handle themselves set it to null so it is not closed twice.
  void TearDown() override {
    if (handle) win::CloseHandle(handle);
  }

  // A pass-through with the updater's block layout.
  bool send(std::vector<std::uint8_t> cdb, std::size_t in, const std::vector<std::uint8_t>& out,
            win::SCSI_PASS_THROUGH& h, std::vector<std::uint8_t>& block, win::DWORD timeoutSeconds = 120) {
    // The buffer is sized for the larger direction; one SCSI_PASS_THROUGH header serves both.
    std::size_t length = std::max(in, out.size());
    // Header at 0, 18 sense bytes at 52, data from 70; the same block is the ioctl's input and
    // output. A 96-byte read makes a 167-byte block.
    block.assign(length + 71, 0);
    h = {};
    h.Length = sizeof h;
    h.CdbLength = static_cast<win::BYTE>(cdb.size());
    h.SenseInfoLength = 18;
    // DataIn is 1 whenever nothing is sent, even with no data at all; a zero-length command still
    // reaches the kernel as SG_DXFER_NONE, as DataOutAndNoData checks.
    h.DataIn = out.empty() ? 1 : 0;
    h.DataTransferLength = static_cast<win::DWORD>(length);
    h.DataBufferOffset = 70;
    h.SenseInfoOffset = 52;
    // Given in seconds; the fake sees milliseconds.
    h.TimeOutValue = timeoutSeconds;
    std::memcpy(h.Cdb, cdb.data(), cdb.size());
    std::memcpy(block.data(), &h, sizeof h);
    if (!out.empty()) std::memcpy(block.data() + 70, out.data(), out.size());
    win::DWORD returned = 0;
    bool ok = win::DeviceIoControl(handle, win::IOCTL_SCSI_PASS_THROUGH, block.data(),
                                   static_cast<win::DWORD>(block.size()), block.data(),
                                   static_cast<win::DWORD>(block.size()), &returned, nullptr);
    // Read back so tests see ScsiStatus, SenseInfoLength and DataTransferLength as the target
    // rewrote them.
    std::memcpy(&h, block.data(), sizeof h);
    return ok;
  }
};

TEST_F(HostPassThrough, DataInCommandReachesTheKernelAndComesBack) {
  kernel.data.assign(36, 0);
  // A 36-byte answer, shorter than the 96 asked for, with text at offset 8.
  std::memcpy(kernel.data.data() + 8, "ORNEX   KL570           ", 24);
  win::SCSI_PASS_THROUGH h;
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(send({0x12, 0, 0, 0, 0x60, 0}, 96, {}, h, block));
  EXPECT_EQ(kernel.cdb, (std::vector<std::uint8_t>{0x12, 0, 0, 0, 0x60, 0}));
  EXPECT_EQ(kernel.direction, SG_DXFER_FROM_DEV);
  EXPECT_EQ(kernel.length, 96u);
  EXPECT_EQ(h.ScsiStatus, 0);
  EXPECT_EQ(h.DataTransferLength, 36u);  // the short answer, as the device gave it
  // Data starts at 70 in the block, so the fake's offset 8 lands at 78.
  EXPECT_EQ(std::string(block.begin() + 78, block.begin() + 83), "ORNEX");
  // 120 seconds become 120000 milliseconds.
  EXPECT_EQ(kernel.timeout, 120000u);
  ASSERT_TRUE(send({0, 0, 0, 0, 0, 0}, 0, {}, h, block, 7));
  EXPECT_EQ(kernel.timeout, 7000u);  // the caller's time-out, not the host's
  ASSERT_TRUE(send({0, 0, 0, 0, 0, 0}, 0, {}, h, block, 0));
  // A zero time-out takes the host's default instead of being passed on as zero.
  EXPECT_EQ(kernel.timeout, host::kSgIoTimeoutMs);
  // One descriptor for the handle's life, however many commands it carries.
  EXPECT_EQ(kernel.opens, std::vector<std::string>{"/dev/sdq"});
  // The descriptor opened with the handle stays open across commands and is closed only with the
  // handle.
  EXPECT_EQ(kernel.closes, 0);
  win::CloseHandle(handle);
  handle = nullptr;
  EXPECT_EQ(kernel.closes, 1);
}

TEST_F(HostPassThrough, DataOutAndNoData) {
  std::vector<std::uint8_t> payload(1024, 0x6B);
  win::SCSI_PASS_THROUGH h;
  std::vector<std::uint8_t> block;
  // 1024 bytes of 0x6B go out; DataIn is 0 because out is not empty.
  ASSERT_TRUE(send({0x2A, 0, 0, 1, 0x23, 0x45, 0, 0, 2, 0}, 0, payload, h, block));
  EXPECT_EQ(kernel.direction, SG_DXFER_TO_DEV);
  EXPECT_EQ(kernel.sent, payload);
  ASSERT_TRUE(send({0, 0, 0, 0, 0, 0}, 0, {}, h, block));
  EXPECT_EQ(kernel.direction, SG_DXFER_NONE);
}

// CHECK CONDITION is no transport failure: the ioctl succeeds and carries the status and sense
// back.
TEST_F(HostPassThrough, CheckConditionCarriesTheSense) {
  kernel.status = 0x02;
  kernel.sense = {0x70, 0, 0x09, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x12, 0x34, 0, 0, 0, 0};
  win::SCSI_PASS_THROUGH h;
  std::vector<std::uint8_t> block;
  ASSERT_TRUE(send({0xC0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, {}, h, block));
  EXPECT_EQ(h.ScsiStatus, 0x02);
  EXPECT_EQ(h.SenseInfoLength, 18);
  // Sense is read at SenseInfoOffset 52, so byte 2 of the fake's sense sits at block[54].
  EXPECT_EQ(block[52 + 2], 0x09);
  EXPECT_EQ(block[52 + 12], 0x12);
  EXPECT_EQ(block[52 + 13], 0x34);
}

// Failures come either from SG_IO returning -1 with errno or from a nonzero host status on a call
// that returned 0; each maps to one Windows error left in GetLastError.
TEST_F(HostPassThrough, TransportFailuresSayWhatHappened) {
  struct Case {
    const char* what;
    int result;
    int sgErrno;
    unsigned short hostStatus;
    win::DWORD error;
  };
  const Case cases[] = {
      {"vendor command without the capability", -1, EPERM, 0, win::ERROR_ACCESS_DENIED},
      {"device gone under the descriptor", -1, ENODEV, 0, win::ERROR_DEVICE_NOT_CONNECTED},
      {"input/output error", -1, EIO, 0, win::ERROR_IO_DEVICE},
      {"no connection", 0, 0, 0x01, win::ERROR_DEVICE_NOT_CONNECTED},
      {"host time-out", 0, 0, 0x03, win::ERROR_SEM_TIMEOUT},
      {"other host error", 0, 0, 0x07, win::ERROR_IO_DEVICE},
  };
  // The fake's fields carry over between cases, so each case sets all three that matter.
  for (const Case& c : cases) {
    kernel.result = c.result;
    kernel.sgErrno = c.sgErrno;
    kernel.hostStatus = c.hostStatus;
    win::SCSI_PASS_THROUGH h;
    std::vector<std::uint8_t> block;
    EXPECT_FALSE(send({0xC0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0}, 2, {}, h, block)) << c.what;
    EXPECT_EQ(win::GetLastError(), c.error) << c.what;
  }
}

// A failed open does not stop the handle being made; openError reports the errno as a Windows
// error.
TEST_F(HostPassThrough, AHandleThatCannotOpenItsDeviceSaysWhy) {
  const std::pair<int, win::DWORD> cases[] = {{ENOENT, win::ERROR_FILE_NOT_FOUND},
                                              {EACCES, win::ERROR_ACCESS_DENIED},
                                              {ENXIO, win::ERROR_DEVICE_NOT_CONNECTED},
                                              {ENOMEDIUM, win::ERROR_NOT_READY},
                                              {EROFS, win::ERROR_WRITE_PROTECT}};
  // Each diskHandle() call makes a new handle that opens again with the new errno.
  for (const auto& [openErrno, error] : cases) {
    kernel.openErrno = openErrno;
    EXPECT_EQ(diskHandle()->openError(), error) << openErrno;
  }
}

// A handle made with false; while the medium answers with sense key 2 the read fails with
// ERROR_NOT_READY instead of reading from offset zero.
TEST_F(HostPassThrough, AVolumeWhoseFirstReadsFailIsNeverTheWholeDisk) {
  devices::AttachedTarget t;
  t.device = target;
  kernel.status = 0x02;
  kernel.sense = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0, 0, 0, 0, 0};
  win::HANDLE volume =
      win::RegisterHandle(std::make_shared<devices::DiskHandle>(t, false, win::GENERIC_READ | win::GENERIC_WRITE, 0));
  std::vector<std::uint8_t> sector(512);
  win::DWORD moved = 0;
  EXPECT_FALSE(win::ReadFile(volume, sector.data(), 512, &moved, nullptr));
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_READY);
  // The medium comes: the volume is found where its boot record says.
  kernel.status = 0;
  kernel.sense.clear();
  // Last block address 0xFFFF and block length 0x200: 65536 sectors of 512 bytes.
  kernel.byOpcode[0x25] = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0};
  std::vector<std::uint8_t> mbr(512, 0);
  // The first partition entry starts at 446: type at +4, start sector 63 at +8, sector count 16 at
  // +12; 0x55AA at 510 marks the record valid.
  mbr[446 + 4] = 0x06;
  mbr[446 + 8] = 63;
  mbr[446 + 12] = 0x10;
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  kernel.byOpcode[0x28] = mbr;
  EXPECT_TRUE(win::ReadFile(volume, sector.data(), 512, &moved, nullptr));
  // Byte 5 is the low byte of READ(10)'s block address: 63, the partition's start, not 0.
  EXPECT_EQ(kernel.cdb[5], 63);  // READ(10) of the partition's first sector
  win::CloseHandle(volume);
}

// Lock unmounts the partition and opens the disk again with O_EXCL; unlock mounts it back at the
// same place.
TEST_F(HostPassThrough, LockUnmountsUnlockMountsAgain) {
  win::DWORD returned = 0;
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(kernel.unmounts, std::vector<std::string>{"/media/u/KL570"});
  EXPECT_EQ(kernel.opens, (std::vector<std::string>{"/dev/sdq", "/dev/sdq excl"}));
  EXPECT_TRUE(kernel.mounts.empty());
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  // The mount data keeps uid=1000 from the entry's options and leaves rw out.
  EXPECT_EQ(kernel.mounts, std::vector<std::string>{"/dev/sdq1 /media/u/KL570 vfat uid=1000"});
}

// Here a failed mount does not fail the unlock; the partition is kept and mounted at a later
// unlock even after it leaves the mount table.
TEST_F(HostPassThrough, AFileSystemThatWillNotMountIsTriedAgainAtTheNextUnlock) {
  win::DWORD returned = 0;
  kernel.mountErrno = EINVAL;  // erased: no file system yet
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  target->setMounts({});  // the mount table has it no more
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  kernel.mountErrno = 0;  // formatted
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  // Two mounts in all: the failed one and the one after formatting.
  EXPECT_EQ(kernel.mounts.size(), 2u);
  EXPECT_EQ(kernel.mounts.back(), "/dev/sdq1 /media/u/KL570 vfat uid=1000");
}

TEST_F(HostPassThrough, ABusyFileSystemKeepsTheLockAway) {
  win::DWORD returned = 0;
  kernel.unmountErrno = EBUSY;
  EXPECT_FALSE(win::DeviceIoControl(handle, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  // EBUSY from unmount becomes ERROR_ACCESS_DENIED and the lock is not taken.
  EXPECT_EQ(win::GetLastError(), win::ERROR_ACCESS_DENIED);
  EXPECT_FALSE(win::DeviceIoControl(handle, win::FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  // Not mounted at all is fine.
  kernel.unmountErrno = EINVAL;
  // EINVAL from unmount means nothing was mounted, so the dismount succeeds.
  EXPECT_TRUE(win::DeviceIoControl(handle, win::FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
}

// A capacity and a blank sector are there for any reads the layout change makes.
TEST_F(HostPassThrough, ANewPartitionTableIsAnnouncedToTheKernel) {
  kernel.byOpcode[0x25] = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0};  // 65536 sectors of 512 bytes
  kernel.byOpcode[0x28].assign(512, 0);
  win::DWORD returned = 0;
  ASSERT_TRUE(win::DeviceIoControl(handle, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  // An 8-byte head with the count 4 at byte 0, then four PARTITION_INFORMATION entries, of which
  // only the first is filled.
  std::vector<std::uint8_t> layout(8 + 4 * sizeof(win::PARTITION_INFORMATION), 0);
  layout[0] = 4;
  auto* p = reinterpret_cast<win::PARTITION_INFORMATION*>(layout.data() + 8);
  // Sector 63 is 32256 bytes in; 60000 sectors are 30720000 bytes, inside the 65536-sector disk.
  p->StartingOffset = 63 * 512;
  p->PartitionLength = 60000ll * 512;
  p->PartitionType = 6;
  p->RewritePartition = 1;
  ASSERT_TRUE(win::DeviceIoControl(handle, win::IOCTL_DISK_SET_DRIVE_LAYOUT, layout.data(),
                                   static_cast<win::DWORD>(layout.size()), nullptr, 0, &returned, nullptr));
  // Setting the layout asks the kernel to reread the partitions exactly once.
  EXPECT_EQ(kernel.rereads, 1);
}

TEST_F(HostPassThrough, AFatThatWillNotMountAgainFailsTheUnlock) {
  // The kernel has sdq1 at sector 63; its boot record is a FAT's.
  std::filesystem::path sysfs = std::filesystem::path(machine.folder()) / "sys";
  std::filesystem::create_directories(sysfs / "class/block/sdq1");
  std::ofstream(sysfs / "class/block/sdq1/start") << "63\n";
  // The extra sysfs folder lets the target read sdq1's start sector, 63, from
  // class/block/sdq1/start.
  auto formatted = std::make_shared<host::SgIoTarget>(
      "/dev/sdq",
      std::vector<host::MountEntry>{{"/dev/sdq1", "/media/u/KL570", "8:1", "vfat", "rw,nosuid", "rw,uid=1000"}},
      kernel.calls(), sysfs.string());
  devices::AttachedTarget t;
  t.device = formatted;
  win::HANDLE disk =
      win::RegisterHandle(std::make_shared<devices::DiskHandle>(t, true, win::GENERIC_READ | win::GENERIC_WRITE, 0));
  kernel.byOpcode[0x25] = {0, 0, 0xFF, 0xFF, 0, 0, 2, 0};
  std::vector<std::uint8_t> boot(512, 0);
  // "FAT32   " at 82 and 0x55AA at 510 make sector 63 a FAT boot record.
  std::memcpy(boot.data() + 82, "FAT32   ", 8);
  boot[510] = 0x55;
  boot[511] = 0xAA;
  kernel.byOpcode[0x28] = boot;
  // Each mount errno maps to its own Windows error.
  const std::pair<int, win::DWORD> cases[] = {{EINVAL, win::ERROR_UNRECOGNIZED_VOLUME},
                                              {EIO, win::ERROR_IO_DEVICE},
                                              {EACCES, win::ERROR_ACCESS_DENIED}};
  win::DWORD returned = 0;
  ASSERT_TRUE(win::DeviceIoControl(disk, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  for (const auto& [mountErrno, error] : cases) {
    kernel.mountErrno = mountErrno;
    // Each try of the unlock tries the mount again, with the same answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(win::DeviceIoControl(disk, win::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
      EXPECT_EQ(win::GetLastError(), error) << mountErrno;
      // Each failed unlock reads sector 63 again: READ(10) of one block at address 63.
      EXPECT_EQ(kernel.cdb, (std::vector<std::uint8_t>{0x28, 0, 0, 0, 0, 63, 0, 0, 1, 0})) << "the boot record read";
    }
  }
  // Mounted at last: the unlock succeeds, and the lock is let go.
  kernel.mountErrno = 0;
  std::size_t tries = kernel.mounts.size();
  EXPECT_TRUE(win::DeviceIoControl(disk, win::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  EXPECT_EQ(kernel.mounts.size(), tries + 1);
  EXPECT_EQ(kernel.mounts.back(), "/dev/sdq1 /media/u/KL570 vfat uid=1000");
  // A successful unlock releases the lock, so a second unlock fails.
  EXPECT_FALSE(win::DeviceIoControl(disk, win::FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
  win::CloseHandle(disk);
}

// Write protection comes either as EROFS on a write open or as BLKROGET's answer; either way the
// disk opens, reads pass, and writes and the lock fail with ERROR_WRITE_PROTECT.
TEST_F(HostPassThrough, AWriteProtectedMediumIsReadButNeitherWrittenNorLocked) {
  struct Case {
    const char* what;
    bool writeProtected;
    int blockReadOnly;
  };
  for (const Case& c : {Case{"open for writing refused", true, 0}, Case{"BLKROGET says read-only", false, 1}}) {
    FakeKernel protectedKernel;
    protectedKernel.writeProtected = c.writeProtected;
    protectedKernel.blockReadOnly = c.blockReadOnly;
    protectedKernel.data.assign(36, 0);
    auto device = std::make_shared<host::SgIoTarget>(
        "/dev/sdq",
        std::vector<host::MountEntry>{{"/dev/sdq1", "/media/u/KL570", "8:1", "vfat", "rw,nosuid", "rw,uid=1000"}},
        protectedKernel.calls());
    devices::AttachedTarget t;
    t.device = device;
    auto disk = std::make_shared<devices::DiskHandle>(t, true, win::GENERIC_READ | win::GENERIC_WRITE, 0);
    ASSERT_EQ(disk->openError(), win::ERROR_SUCCESS) << c.what;
    // The fixture's handle is swapped for one over this disk so send() goes through it; TearDown
    // closes the last one.
    win::CloseHandle(handle);
    handle = win::RegisterHandle(disk);
    win::SCSI_PASS_THROUGH h;
    std::vector<std::uint8_t> block;
    EXPECT_TRUE(send({0x12, 0, 0, 0, 0x24, 0}, 36, {}, h, block)) << c.what;
    protectedKernel.cdb.clear();
    // WRITE(10) of one 512-byte block.
    EXPECT_FALSE(send({0x2A, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0, std::vector<std::uint8_t>(512, 0), h, block)) << c.what;
    EXPECT_EQ(win::GetLastError(), win::ERROR_WRITE_PROTECT) << c.what;
    // cdb was cleared after the inquiry, so an empty cdb means no SG_IO call was made for the
    // write.
    EXPECT_TRUE(protectedKernel.cdb.empty()) << c.what << ": the write never reached the device";
    win::DWORD returned = 0;
    EXPECT_FALSE(win::DeviceIoControl(handle, win::FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(win::GetLastError(), win::ERROR_WRITE_PROTECT) << c.what;
    EXPECT_TRUE(protectedKernel.unmounts.empty()) << c.what << ": nothing unmounted";
  }
}

}  // namespace
