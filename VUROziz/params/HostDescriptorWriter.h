#pragma once
// The descriptor writer over the host's write-descriptor procedures: opened once, filled with
// the run code and the parameter texts, closed into the finished descriptor handle.

#include "DescriptorWriter.h"
#include "pl/filter_abi.h"

class HostDescriptorWriter : public DescriptorWriter {
 public:
  HostDescriptorWriter(WriteDescriptorProcs* writeProcs, HandleProcs* handleProcs);
  // A writer never closed closes its token and disposes of what the host made of it.
  ~HostDescriptorWriter() override;
  HostDescriptorWriter(const HostDescriptorWriter&) = delete;
  HostDescriptorWriter& operator=(const HostDescriptorWriter&) = delete;

  void Open();
  // An integer item, such as the run code under 'dRes'.
  void PutInteger(uint32_t key, int32_t value);
  // The finished descriptor handle (null when the writer was never opened or the host made none).
  Handle Close();

  HandleProcs* GetHandleProcs() const { return handleProcs_; }
  bool IsOpen() const { return token_ != nullptr; }

 protected:
  void PutItem(uint32_t key, const unsigned char* item) override;

 private:
  WriteDescriptorProcs* writeProcs_;
  HandleProcs* handleProcs_;
  PlWriteDescriptorRef token_ = nullptr;
};
