// The facts headless Chromium recorded for a comparison page of tests/data/widgets/ (written by
// scripts/make-widget-references): boxes, computed colours, hover colours, texts, word boxes and
// screenshot pixels, read from the page's ".boxes" file.
#pragma once

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace widgettest
{
struct BROWSERREFERENCE
{
  std::map<std::string, std::array<float, 4>> boxes;
  // (id, what) to 0..255 channels.
  std::map<std::pair<std::string, std::string>, std::array<int, 4>> colours;
  std::map<std::string, std::array<int, 4>> hovers;
  std::map<std::string, std::string> texts;
  // The boxes of an element's words, in text order.
  std::map<std::string, std::vector<std::array<float, 4>>> words;
  struct PIXEL
  {
    int x, y;
    std::array<int, 3> rgb;
  };
  std::vector<PIXEL> pixels;

  // False when the file cannot be read.
  bool Read(const std::string& path)
  {
    std::ifstream in(path);
    if (!in)
      return false;
    std::string line;
    while (std::getline(in, line))
    {
      std::istringstream fields(line);
      std::string kind, id;
      fields >> kind;
      if (kind == "box")
      {
        std::array<float, 4> box{};
        fields >> id >> box[0] >> box[1] >> box[2] >> box[3];
        boxes[id] = box;
      }
      else if (kind == "colour")
      {
        std::string what;
        std::array<int, 4> rgba{};
        fields >> id >> what >> rgba[0] >> rgba[1] >> rgba[2] >> rgba[3];
        colours[{id, what}] = rgba;
      }
      else if (kind == "hover")
      {
        std::array<int, 4> rgba{};
        fields >> id >> rgba[0] >> rgba[1] >> rgba[2] >> rgba[3];
        hovers[id] = rgba;
      }
      else if (kind == "text")
      {
        std::string hex;
        fields >> id >> hex;
        std::string text;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
          text.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        texts[id] = text;
      }
      else if (kind == "word")
      {
        size_t index = 0;
        std::array<float, 4> box{};
        fields >> id >> index >> box[0] >> box[1] >> box[2] >> box[3];
        std::vector<std::array<float, 4>>& list = words[id];
        if (list.size() <= index)
          list.resize(index + 1);
        list[index] = box;
      }
      else if (kind == "pixel")
      {
        PIXEL pixel{};
        fields >> pixel.x >> pixel.y >> pixel.rgb[0] >> pixel.rgb[1] >> pixel.rgb[2];
        pixels.push_back(pixel);
      }
    }
    return true;
  }
};
} // namespace widgettest
