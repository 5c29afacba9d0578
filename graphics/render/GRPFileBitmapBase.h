// Base of the image file formats: one platform file made through the platform factory, and the
// read and write operations each format gives.
#pragma once

#include <cstdint>
#include <vector>

#include "XBase.h"
#include "XFileContainer.h"

class GRPBITMAP;

class GRPFILEBITMAPBASE : public XFILECONTAINER
{
public:
  GRPFILEBITMAPBASE();
  ~GRPFILEBITMAPBASE() override;

  // A new bitmap read from the file, or null.
  // Calls out to nothing: the image reader's own decoding.
  virtual GRPBITMAP* CreateBitmapFromFile(const XCHAR*) { return nullptr; }
  // Writes the bitmap to a new file; false on any failure.
  virtual bool CreateFileFromBitmap(const XCHAR*, GRPBITMAP*) { return false; }

  bool Open(const XCHAR* path, bool readOnly = true);
  bool Create(const XCHAR* path);
  bool Close();

protected:
  // Opens the file read-only, reads it whole and closes it; false when it cannot be opened, and
  // false with a trace line naming the reading class when it cannot be read.
  bool ReadFile(const XCHAR* path, const XCHAR* className, std::vector<uint8_t>& data);
  // Writes the bytes to the open file; false unless every byte was written.
  bool WriteAll(const uint8_t* data, uint64_t size);
};
