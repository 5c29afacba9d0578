// Base of the file-format classes (text, INI, XML, configuration, image readers): holds one
// platform file that it can make through the factory and hand back there.
#pragma once

#include "XBase.h"

class XFILE;

class XFILECONTAINER
{
public:
  XFILECONTAINER();
  // Does not hand the file back: subclasses call ReleaseFileObject.
  virtual ~XFILECONTAINER();
  XFILECONTAINER(const XFILECONTAINER&) = delete;
  XFILECONTAINER& operator=(const XFILECONTAINER&) = delete;

  // Makes a file object through the factory and owns it; false without a factory or a file.
  bool CreateFileObject();
  // Uses a file the caller made and keeps (a memory file, for instance) in place of the container's
  // own, which goes back to the factory. The container never deletes a file it was given. False for
  // null.
  bool SetFileObject(XFILE* given);
  // The stored file, or null.
  XFILE* GetFileObject() { return file; }
  // Whether the stored file is the container's own, made by CreateFileObject.
  bool OwnsFileObject() const { return file && owned; }
  // Hands an owned file back to the factory; false when there is none to hand back.
  bool ReleaseFileObject();

private:
  void Clean();

  XFILE* file;
  bool owned;
};
