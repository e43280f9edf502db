/*
 * Builds a descriptor through the host's procedures, with the token as the state that ties the
 * steps together. Open() obtains it, the Put methods do nothing without it, and Close() trades it
 * for the finished handle.
 */
#include "HostDescriptorWriter.h"

HostDescriptorWriter::HostDescriptorWriter(WriteDescriptorProcs* writeProcs, HandleProcs* handleProcs)
    : writeProcs_(writeProcs), handleProcs_(handleProcs) {}

HostDescriptorWriter::~HostDescriptorWriter() {
  if (!token_) return;
  // Nobody is left to receive this handle, so it is disposed of here.
  Handle left = Close();
  if (left && handleProcs_ && handleProcs_->disposeProc) handleProcs_->disposeProc(left);
}

void HostDescriptorWriter::Open() {
  if (token_ || !writeProcs_ || !writeProcs_->openWriteDescriptorProc) return;
  token_ = writeProcs_->openWriteDescriptorProc();
}

void HostDescriptorWriter::PutInteger(uint32_t key, int32_t value) {
  if (token_ && writeProcs_->putIntegerProc) writeProcs_->putIntegerProc(token_, key, value);
}

void HostDescriptorWriter::PutItem(uint32_t key, const unsigned char* item) {
  // The host's answer is not examined; without an open descriptor the text goes nowhere.
  if (token_ && writeProcs_->putStringProc) writeProcs_->putStringProc(token_, key, item);
}

Handle HostDescriptorWriter::Close() {
  Handle result = nullptr;
  if (!token_) return result;
  if (writeProcs_->closeWriteDescriptorProc) writeProcs_->closeWriteDescriptorProc(token_, &result);
  // Clearing the token passes the handle to the caller: the destructor then finds nothing to
  // close.
  token_ = nullptr;
  return result;
}
