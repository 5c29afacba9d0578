// XML reader for HTML pages: reads the whole file as one text, line ends included, skips
// comments whatever they hold, and leaves entities in text and attribute values for the page
// layer to decode.
#pragma once

#include "XFileXML.h"

class XFILEXML2 : public XFILEXML
{
public:
  XFILEXML2() = default;
  ~XFILEXML2() override = default;

  XFILEXML2(const XFILEXML2&) = delete;
  XFILEXML2& operator=(const XFILEXML2&) = delete;

  // Reads the open file in its detected encoding and parses it as a page; false when nothing is
  // open, the file is empty or cannot be read, or the parse fails. Traces the time a parse that
  // succeeds took.
  bool ReadAndParse() override;
};
