// Configuration file: binds variables of its owner to keys of an INI file in the root folder, named
// after the configuration. Loading reads each key into its variable, saving writes every variable
// back. A subclass adds its bindings in its constructor and sets their defaults in Default.
#pragma once

#include "XPath.h"
#include "XString.h"
#include "XVector.h"

class XFILEINI;

// Type of a bound variable and how it is written.
enum XFILECONFIGVALUETYPE : int32_t
{
  XFILECONFIGVALUETYPE_UNKNOWN = 0,
  XFILECONFIGVALUETYPE_INT = 1,    // int32_t, "%d"
  XFILECONFIGVALUETYPE_WORD = 2,   // uint16_t, four upper-case hexadecimal digits
  XFILECONFIGVALUETYPE_FLOAT = 3,  // float, "%f"
  XFILECONFIGVALUETYPE_STRING = 4, // XSTRING, read without tabs, line ends and trailing spaces
  XFILECONFIGVALUETYPE_BOOLEAN = 5 // bool, "yes" or "no"
};

// One binding: the section and key of a variable the caller owns.
class XFILECONFIGVALUE
{
public:
  XFILECONFIGVALUE();
  virtual ~XFILECONFIGVALUE();
  XFILECONFIGVALUE(const XFILECONFIGVALUE&) = delete;
  XFILECONFIGVALUE& operator=(const XFILECONFIGVALUE&) = delete;

  XFILECONFIGVALUETYPE GetType() const { return type; }
  void SetType(XFILECONFIGVALUETYPE newType) { type = newType; }
  XSTRING* GetSection() { return &section; }
  XSTRING* GetKey() { return &key; }
  void* GetVariable() const { return variable; }
  void SetVariable(void* newVariable) { variable = newVariable; }

private:
  void Clean();

  XFILECONFIGVALUETYPE type;
  XSTRING section;
  XSTRING key;
  void* variable;
};

class XFILECONFIG
{
public:
  // The file is the root path section's folder, the name and ".ini"; an empty or null name gives
  // a configuration without a file.
  explicit XFILECONFIG(const XCHAR* name);
  virtual ~XFILECONFIG();
  XFILECONFIG(const XFILECONFIG&) = delete;
  XFILECONFIG& operator=(const XFILECONFIG&) = delete;

  // Default, then Load and Save of the file (both always run); true when both succeed. The file is
  // so rewritten with exactly the bound keys at every start.
  virtual bool Ini();
  // Reads every bound key that the file has into its variable; the others keep their values. The
  // file is only read, so one that cannot be written loads as well; a missing file is not made, and
  // the load is then false. An integer whose text is no 32-bit whole number (blanks around it and a
  // sign allowed) leaves its variable as it was; a yes/no whose text is none of yes, true, 1, no,
  // false and 0 (ignoring case) reads as yes. Each is told in one warning line naming the file, the
  // key and the value taken. So is each key outside any section, which no binding reads, and a file
  // with text but no key of the configuration.
  virtual bool Load(const XPATH& path);
  // Writes every bound variable, replacing what the file held; a missing file is made. A file that
  // can be read but not written is left as it is, one that is there but cannot be opened is left as
  // it is and not kept, and one that can be neither written nor made is not kept, each told in one
  // warning line.
  virtual bool Save(const XPATH& path);
  // Sets the defaults of the bound variables.
  virtual bool Default();
  virtual bool End();

  // Load and Save with the configuration's own file.
  bool Load();
  bool Save();
  // Whether something has the file's name: a file, whether it can be read or not, or a folder.
  bool Exist();
  // True when something has the file's name but cannot be read as an INI file (a folder, a FIFO or
  // a device, a file without read permission, a text the INI reader refuses), with why in cause, as
  // words that follow a colon; false when the file reads or nothing has its name. A FIFO is never
  // waited on.
  bool IsUnreadable(XSTRING& cause);

  const XPATH& GetFilePath() const { return xpathFile; }

  // Binds a variable of the type's kind (int32_t, uint16_t, float, XSTRING, bool) to a key; the
  // variable must outlive every load and save.
  bool AddValue(XFILECONFIGVALUETYPE type, const XSTRING& section, const XSTRING& key, void* variable);
  bool DeleteAllValues();

protected:
  XPATH xpathFile;
  XSTRING nameFile;
  XFILEINI* fileINI;
  XVECTOR<XFILECONFIGVALUE*> values;

private:
  void Clean();
  // Opens (and parses) the INI file, read-write for writing and read-only otherwise; for writing, a
  // file that does not open at all is made empty.
  bool OpenINI(const XPATH& path, bool forWriting);
  // Closes the INI file without writing it, after a failure.
  void AbandonINI();
  // The text of a found key into the binding's variable by its type; a text that an integer or a
  // yes/no setting cannot take as written is told in one warning line.
  static void ReadVariable(const XPATH& path, XFILECONFIGVALUE& value, XSTRING& text);
  // One warning line for each key of the open file outside any section, with the value its setting
  // takes instead when it names one, and one for a file with text of which no key was read.
  void TellWhatIsNotRead(const XPATH& path, bool anyread);
  // The first binding of that key, in any section, ignoring ASCII case; null when none.
  const XFILECONFIGVALUE* FindBinding(const XSTRING& key) const;
};
