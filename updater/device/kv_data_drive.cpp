/*
 * Data-drive type on required and unassigned entries; current starts unassigned.
 */
#include "updater/device/kv_data_drive.h"

namespace pendrel {

CKvDataDrive::CKvDataDrive() : CKvDrive("CKvDataDrive") {
  m_required.type = kDataDriveType;
  m_required.size = 0;
  m_unassigned.type = kDataDriveType;
  m_current = m_unassigned;
}

}  // namespace pendrel
